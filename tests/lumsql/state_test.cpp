// The states a backup sets: each change from the one state it needs, the
// process that set it kept, and a closed instance refusing everything but
// being opened again.

#include <gtest/gtest.h>

#include "support/demo_session.h"
#include "tests/lumsql/lumsql_test_util.h"

namespace {

// Moves an instance and its tablespaces through their backup states and checks which changes are
// accepted and what each refusal says. Statements go either straight to the instance through
// Execute or through a session by key. StatusText writes every tablespace as name:status/process,
// so one comparison also shows that the tablespaces not named in a statement stayed as they were.
// The tests read state back from the instance after the changes, except the last, which only
// previews the text that the keys render.
std::string StatusText(LumInstance& instance)
{
    std::string text;
    for (const LumInstance::Tablespace& tablespace : instance.Tablespaces())
        text += tablespace.name + ":" + tablespace.status + "/" + std::to_string(tablespace.statusProcess) + " ";
    return text;
}

TEST(InstanceStates, EachStatementMovesOneStateAndRefusesFromAnyOther)
{
    DemoInstance demo;
    LumInstance& instance = *demo.instance();
    // The steps share one instance and run in order. USERS can be refused as offline only because
    // the third step took it offline, and TOOLS as in backup only because an earlier step began
    // one.
    const struct {
        const char* statement;
        const char* refusal; // nullptr: the statement runs
    } steps[] = {
        {"SET TABLESPACE 'USERS' ONLINE", "cannot be brought online: it is online"},
        {"END BACKUP OF TABLESPACE 'USERS'", "cannot end a backup: it is online"},
        {"SET TABLESPACE 'USERS' OFFLINE BY PROCESS 41", nullptr},
        {"SET TABLESPACE 'USERS' OFFLINE", "is offline by the backup run of process 41; bring it online first"},
        {"BEGIN BACKUP OF TABLESPACE 'USERS'", "cannot begin a backup: it is offline"},
        {"BEGIN BACKUP OF TABLESPACE 'TOOLS' BY PROCESS 42", nullptr},
        {"SET TABLESPACE 'TOOLS' OFFLINE", "is in backup by the backup run of process 42; end its backup first"},
        {"SET TABLESPACE 'SYSTEM' OFFLINE", "SYSTEM cannot be taken offline while the instance is open"},
        {"BEGIN BACKUP OF TABLESPACE 'NOPE'", "'NOPE' does not exist. Choose one the instance has (SYSTEM, USERS, TOOLS, INDX)"},
        {"OPEN INSTANCE", "is open already"},
    };
    for (const auto& step : steps) {
        // The description is empty when nothing was thrown, so the same call serves the steps that
        // run and the ones that are refused.
        const std::string refused = DescriptionOf([&] { instance.Execute(step.statement); });
        SCOPED_TRACE(step.statement);
        if (step.refusal)
            EXPECT_NE(refused.find(step.refusal), std::string::npos) << refused;
        else
            EXPECT_EQ(refused, "");
    }
    // Only the two accepted steps show: the later refusals did not replace process 41 or 42. A 0
    // stands for no process, as on the tablespaces never changed.
    EXPECT_EQ(StatusText(instance), "SYSTEM:ONLINE/0 USERS:OFFLINE/41 TOOLS:BACKUP/42 INDX:ONLINE/0 ");

    // Neither statement names a process; going back to ONLINE resets the number to 0.
    instance.Execute("SET TABLESPACE 'USERS' ONLINE");
    instance.Execute("END BACKUP OF TABLESPACE 'TOOLS'");
    EXPECT_EQ(StatusText(instance), "SYSTEM:ONLINE/0 USERS:ONLINE/0 TOOLS:ONLINE/0 INDX:ONLINE/0 ");
}

TEST(InstanceStates, AClosedInstanceRefusesEveryQueryAndStatementButOpen)
{
    DemoInstance demo;
    CoMazSes session(demo.repository(), demo.instance());
    // The process number is passed as text, like all parameters, and reads back from the instance
    // as the number 77.
    LumParamSet closeBy = Params({"77"});
    session.DoVoidSQLAction("CloseInstance", &closeBy, nullptr);
    EXPECT_FALSE(demo.instance()->CurrentState().open);
    EXPECT_EQ(demo.instance()->CurrentState().process, 77);

    const std::string query = DescriptionOf([&] {
        LumDataSet* rows = nullptr;
        // The query takes no parameters, so a null set is accepted, and the refusal comes from the
        // closed instance instead.
        session.DoDataSQLAction("NavTablespaces", rows, nullptr, nullptr);
        delete rows;
    });
    EXPECT_NE(query.find("The instance DEMO is closed for a backup by the backup run of process 77, so the query "
                         "cannot be run"),
              std::string::npos)
        << query;
    // These go to the instance directly, which shows that it refuses them itself without help from
    // the session. Closing it a second time is refused as well.
    for (const char* statement : {"DROP LOG GROUP 3", "SET TABLESPACE 'USERS' OFFLINE", "CLOSE INSTANCE"}) {
        const std::string refused = DescriptionOf([&] { demo.instance()->Execute(statement); });
        EXPECT_NE(refused.find("is closed for a backup"), std::string::npos) << statement << ": " << refused;
    }
    // The states stay readable, for whoever shows or puts them back.
    EXPECT_EQ(demo.instance()->Tablespaces().size(), 4u);

    // The one statement a closed instance accepts; it too takes no parameters and no process
    // number.
    session.DoVoidSQLAction("OpenInstance", nullptr, nullptr);
    EXPECT_TRUE(demo.instance()->CurrentState().open);
    EXPECT_EQ(GroupsText(*demo.instance()).substr(0, 2), "1:");
}

TEST(InstanceStates, RepositoryKeysRenderTheStatements)
{
    DemoInstance demo;
    CoMazSes session(demo.repository(), demo.instance());
    const struct {
        const char* key;
        std::initializer_list<const char*> params;
        const char* text;
    } keys[] = {
        {"CloseInstance", {"12"}, "CLOSE INSTANCE BY PROCESS 12"},
        {"OpenInstance", {}, "OPEN INSTANCE"},
        {"TakeTablespaceOffline", {"it's", "12"}, "SET TABLESPACE 'it''s' OFFLINE BY PROCESS 12"},
        {"BringTablespaceOnline", {"USERS"}, "SET TABLESPACE 'USERS' ONLINE"},
        {"BeginTablespaceBackup", {"USERS", "12"}, "BEGIN BACKUP OF TABLESPACE 'USERS' BY PROCESS 12"},
        {"EndTablespaceBackup", {"USERS"}, "END BACKUP OF TABLESPACE 'USERS'"},
    };
    for (const auto& key : keys) {
        LumParamSet params;
        for (const char* param : key.params)
            params.AddItem(param);
        DruString text;
        // Only renders the text, so no tablespace named it's has to exist and the states need not
        // allow the change. The quote in that name is doubled inside the literal, while process 12
        // is written as a bare number.
        session.DoSQLActionText(key.key, text, &params, nullptr);
        EXPECT_EQ(text.str(), key.text);
    }
}

} // namespace
