// Message-map lookup: command ranges and window messages reach the handler
// with the id or parameters they were sent with, and nothing else does.
#include "platform/core/cmdtarget.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The range includes both ends, so 100 to 103 are handled while 99 and 104 are not. kAlone lies
// well outside it and has an entry of its own.
constexpr UINT kFirst = 100;
constexpr UINT kLast = 103;
constexpr UINT kAlone = 200;
constexpr UINT kMessage = 0x0370;

class RangeTarget : public CCmdTarget
{
public:
    std::vector<UINT> m_ranged;
    std::vector<UINT> m_alone;
    std::vector<std::pair<WPARAM, LPARAM>> m_messages;

    void OnRange(UINT nID) { m_ranged.push_back(nID); }
    void OnAlone() { m_alone.push_back(kAlone); }
    void OnUpdateAlone(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
    // The result is a fixed value other than zero, so a lost return value can't be mistaken for
    // it.
    LRESULT OnMessage(WPARAM wParam, LPARAM lParam)
    {
        m_messages.emplace_back(wParam, lParam);
        return 7;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RangeTarget, CCmdTarget)
ON_COMMAND_RANGE(kFirst, kLast, OnRange)
ON_COMMAND(kAlone, OnAlone)
ON_UPDATE_COMMAND_UI(kAlone, OnUpdateAlone)
ON_MESSAGE(kMessage, OnMessage)
END_MESSAGE_MAP()

TEST(CmdTarget, CommandRangeHandsTheIdToItsHandler)
{
    struct Case
    {
        UINT id;
        bool handled;
    };
    const Case cases[] = {{kFirst - 1, false}, {kFirst, true},     {kFirst + 1, true},
                          {kLast, true},       {kLast + 1, false}, {kAlone, true}};
    for (const Case& c : cases) {
        // A new target for each case, so the recorded ids come from this one command alone.
        RangeTarget target;
        // Passing no info record makes OnCmdMsg run the handler and not merely name it.
        EXPECT_EQ(target.OnCmdMsg(c.id, CN_COMMAND, nullptr), c.handled ? TRUE : FALSE) << c.id;
        if (c.id == kAlone) {
            EXPECT_EQ(target.m_alone, std::vector<UINT>{kAlone});
            EXPECT_TRUE(target.m_ranged.empty());
        } else if (c.handled) {
            EXPECT_EQ(target.m_ranged, std::vector<UINT>{c.id}) << c.id;
        } else {
            EXPECT_TRUE(target.m_ranged.empty()) << c.id;
        }
    }
}

TEST(CmdTarget, CommandRangeAnswersNoUpdateUi)
{
    RangeTarget target;
    CCmdUI state;
    state.m_nID = kFirst;
    // A range entry answers commands only. Asking for the state of 100 finds nothing, while 200
    // has a separate update entry.
    EXPECT_FALSE(target.OnCmdMsg(kFirst, CN_UPDATE_COMMAND_UI, &state));
    state.m_nID = kAlone;
    EXPECT_TRUE(target.OnCmdMsg(kAlone, CN_UPDATE_COMMAND_UI, &state));
    EXPECT_TRUE(state.m_bEnableChanged);
    // Updating the state must not carry out the command.
    EXPECT_TRUE(target.m_alone.empty());
}

TEST(CmdTarget, MessageEntryPassesBothParametersAndTheResult)
{
    RangeTarget target;
    // Window messages are looked up with code and id both 0; only commands use these two.
    const AFX_MSGMAP_ENTRY* entry = AfxFindMessageEntry(target.GetMessageMap(), kMessage, 0, 0);
    ASSERT_NE(entry, nullptr);
    // Called through the entry as the dispatcher would, so the stored function has to unpack both
    // parameters and hand back the handler's 7.
    EXPECT_EQ(entry->pfn(&target, 5, 9), 7);
    EXPECT_EQ(target.m_messages, (std::vector<std::pair<WPARAM, LPARAM>>{{5, 9}}));
    EXPECT_EQ(AfxFindMessageEntry(target.GetMessageMap(), kMessage + 1, 0, 0), nullptr);
    // A command with the same number is not the window message.
    EXPECT_EQ(AfxFindMessageEntry(target.GetMessageMap(), WM_COMMAND, CN_COMMAND, kMessage),
              nullptr);
}

} // namespace
