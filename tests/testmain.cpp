#include "support/framerecorder.h"
#include "support/messageboxrecord.h"

#include <QApplication>
#include <gtest/gtest.h>

// Widget tests need one QApplication for the whole process; plain engine
// tests do not mind it being there.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests that read files of the source tree find it here.
    if (qEnvironmentVariableIsEmpty("ZELVI_SOURCE_DIR"))
        qputenv("ZELVI_SOURCE_DIR", ZELVI_SOURCE_DIR_DEFAULT);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Tests read what the frame path did from this record.
    CFrameObserver::Set(&FrameRecorder::Instance());
    AfxSetMessageBoxObserver(RecordMessageBox);
    return RUN_ALL_TESTS();
}
