// Desktop entries as the system's data folders hold them, read for the
// program they start: any bytes give an absolute path or nothing, and never
// a crash or a hang.

#include "fuzzinput.h"

#include "platform/desktop/shellentrytext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureApplication();
    const QString program = CShellEntryText::DesktopEntryProgram(fuzz::Bytes(data, size));
    FUZZ_CHECK(program.isEmpty() || program.startsWith(QLatin1Char('/')));
    return 0;
}
