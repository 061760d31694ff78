// Actions print as scenario lines and read back as the same action.

#include <gtest/gtest.h>

#include "toolkit/useraction.h"

namespace {

using Button = CPropertySheet::Button;

// Takes each action from object to line and back. Comparing both the parsed action and its second
// printing also catches a field that equality or printing alone would miss.
TEST(UserActionText, EveryKindPrintsParsesAndPrintsTheSameText)
{
    // Texts that could break a line or a quote: quotes, backslashes, control characters, '#'.
    const CString awkward("a \"b\" \\ c\n\t\x01 # d");
    // The list has to be extended by hand when a new kind of action is added. It includes an empty
    // text, an entry 0 and an answer id, 3, that is none of the four before it.
    const UserAction actions[] = {
        UserAction::TypeText(12533, "12"),
        UserAction::TypeText(12533, awkward),
        UserAction::TypeText(1, ""),
        UserAction::ReplaceText(12506, "/backup dir"),
        UserAction::ClickOn(12545),
        UserAction::SelectEntry(12544, 1),
        UserAction::DoubleClickEntry(12544, 0),
        UserAction::CancelSelectionOf(12544),
        UserAction::FocusOn(40000),
        UserAction::ChooseButton(12531, 1),
        UserAction::PressButton(Button::Back),
        UserAction::PressButton(Button::Next),
        UserAction::PressButton(Button::Finish),
        UserAction::PressButton(Button::Cancel),
        UserAction::PressButton(Button::OK),
        UserAction::PressButton(Button::Apply),
        UserAction::ShowTab(2),
        UserAction::Repaint(),
        UserAction::AnswerWith(IDYES),
        UserAction::AnswerWith(IDNO),
        UserAction::AnswerWith(IDOK),
        UserAction::AnswerWith(IDCANCEL),
        UserAction::AnswerWith(3),
        UserAction::PickFileNamed("/x y/z.bdf"),
        UserAction::CancelFileDialog(),
    };
    for (const UserAction& action : actions) {
        const std::string printed = action.Describe();
        SCOPED_TRACE(printed);
        // A scenario holds one action per line, so the newline in the awkward text has to be
        // printed as an escape.
        EXPECT_EQ(printed.find('\n'), std::string::npos) << "one line";
        const auto parsed = UserAction::Parse(printed);
        // Stops here on a refused line, since the checks below dereference the result.
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, action);
        EXPECT_EQ(parsed->Describe(), printed);
    }
}

TEST(UserActionText, PrintsInThePersonsWords)
{
    // The quote inside the text gets a backslash, so that it does not end the quoted part when
    // read back.
    EXPECT_EQ(UserAction::TypeText(12533, "a\"b").Describe(), "type \"a\\\"b\" into 12533");
    // Each escape as Tokenize reads it back; bytes of multi-byte characters stay as they are.
    EXPECT_EQ(UserAction::TypeText(1, "\\ \n\r\t\x01\x7f \xc3\xa9").Describe(),
              "type \"\\\\ \\n\\r\\t\\x01\\x7f \xc3\xa9\" into 1");
    EXPECT_EQ(UserAction::ReplaceText(12506, "/b").Describe(), "replace the text of 12506 with \"/b\"");
    EXPECT_EQ(UserAction::SelectEntry(12544, 1).Describe(), "select entry 1 of 12544");
    // Answers with a known word print as that word, although their id is accepted on reading: 6 is
    // IDYES.
    EXPECT_EQ(UserAction::AnswerWith(IDYES).Describe(), "answer yes");
    EXPECT_EQ(UserAction::Parse("answer 6"), UserAction::AnswerWith(IDYES)) << "an answer by its id reads too";
    // Extra blanks are skipped and an unquoted '#' starts a comment. Inside quotes a '#' belongs
    // to the text, as the awkward text above shows.
    EXPECT_EQ(UserAction::Parse("  press   Next  # on to page 2"), UserAction::PressButton(Button::Next));
}

TEST(UserActionText, WrittenActionsNameControlsByLabelAndEntriesByText)
{
    const auto select = WrittenAction::Parse("select entry \"USERS\" of \"Tablespaces\"");
    ASSERT_TRUE(select.has_value());
    EXPECT_EQ(select->action.type, UserAction::Type::Select);
    // The label and the entry's text are kept beside the action, because its control id and entry
    // number can only be found on a real page.
    EXPECT_EQ(select->controlLabel, CString("Tablespaces"));
    EXPECT_EQ(select->entryText, CString("USERS"));
    // Until both names have been looked up, the action is not ready to be carried out.
    EXPECT_FALSE(select->IsResolved());
    EXPECT_EQ(select->Describe(), "select entry \"USERS\" of \"Tablespaces\"") << "prints back as written";
    // UserAction holds ids only, so its parser refuses a label that WrittenAction accepts.
    EXPECT_FALSE(UserAction::Parse("click \"Add\"").has_value()) << "a label is looked up on a page first";
}

TEST(UserActionText, TextThatIsNoActionIsRefusedWithTheReason)
{
    // The reason is a fragment to look for in the message, so the wording around it may change
    // without breaking the test.
    struct Case {
        const char* line;
        const char* reason;
    };
    // The cases cover an unknown or missing verb, a line that stops early or runs on, a wrong kind
    // of word in a place, and broken quoting.
    const Case cases[] = {
        {"wiggle 3", "not an action"},
        {"", "not an action"},
        {"click", "cut short"},
        {"click 12 13", "unexpected \"13\""},
        {"press Onward", "a button name"},
        {"type 12 into 5", "a quoted text"},
        {"type \"12 into 5", "not closed"},
        {"type \"\\q\" into 5", "unknown escape"},
        {"select entry -1 of 5", "an entry number"},
        {"answer maybe", "yes, no, ok"},
        {"show page \"two\"", "a number"},
        {"pick the file /x.bdf", "a quoted text"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(WrittenAction::Parse(c.line, &why).has_value()) << c.line;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.line << ": " << why;
        // The stricter parser must refuse these as well; otherwise a bad line could pass through
        // one entry point and not the other.
        EXPECT_FALSE(UserAction::Parse(c.line).has_value()) << c.line;
    }
}

} // namespace
