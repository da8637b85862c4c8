// The document template's reading of the document string.
#include "app/zelvidoc.h"
#include "platform/docview/doctemplate.h"
#include "platform/docview/mdichildwnd.h"
#include "platform/resources/resources.h"
#include "res/resource.h"
#include "res/resourcetables.h"
#include "view/zelviview.h"

#include <gtest/gtest.h>

namespace {

TEST(DocTemplateStrings, SplitsTheDocumentStringIntoSevenFields)
{
    // The tables come first, as the template is built from a resource id whose string they supply.
    AfxSetResourceTables(&ZelviResources());
    CMultiDocTemplate t(IDR_ZELVITYPE, RUNTIME_CLASS(CZelviDoc), RUNTIME_CLASS(CMDIChildWnd),
                        RUNTIME_CLASS(CZelviView));
    // In the order of DocStringIndex, 0 to 6. The first field is empty, and GetDocString must
    // return true for it too.
    const char* expected[] = {"",     "Zelvi",          "Zelvi",         "Zelvi Files (*.zlv)",
                              ".zlv", "Zelvi.Document", "Zelvi Document"};
    // The index is printed on a mismatch because two fields hold the same text.
    for (int i = 0; i < 7; ++i) {
        QString s;
        EXPECT_TRUE(t.GetDocString(s, CDocTemplate::DocStringIndex(i)));
        EXPECT_EQ(s, QString::fromUtf8(expected[i])) << i;
    }
}

} // namespace
