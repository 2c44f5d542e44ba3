// The privilege tables and the host's database services on every backend:
// the schema files, ExecADOQueryMsg, transactions, statement failures on demand.
#include "support/database_fixture.h"

#include "boundary/codepage.h"
#include "boundary/datetime.h"
#include "fennix/fennix.h"
#include "fennix/testing.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <set>

namespace {

using priv::kMainConnection;
using priv::test::Backend;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

class HostDatabase : public priv::test::DatabaseTest {
protected:
    // Runs through the host as the module does.
    bool Run(const std::string& sql, std::string* message = nullptr)
    {
        priv::QueryResult unused;
        std::string text;
        const bool ok = Host().ExecADOQueryMsg(kMainConnection, sql, unused, text, false);
        if (message)
            *message = text;
        return ok;
    }
    priv::QueryResult Open(const std::string& sql, bool* ok = nullptr, std::string* message = nullptr)
    {
        priv::QueryResult rows;
        std::string text;
        const bool opened = Host().ExecADOQueryMsg(kMainConnection, sql, rows, text, true);
        if (ok)
            *ok = opened;
        else
            EXPECT_TRUE(opened) << sql << "\n" << text;
        if (message)
            *message = text;
        return rows;
    }
    int Count(const std::string& table) { return std::stoi(Db().Scalar("SELECT COUNT(*) FROM " + table)); }
};

TEST_P(HostDatabase, SchemaHoldsTheNineTablesAndTheBuiltInPosts)
{
    for (const char* table : {"QX_CZY", "QX_CZYRROLE", "QX_ROLES", "QX_ROLEPRMS", "QX_PRMSMAP", "QX_CZYQY",
                              "QX_CZYZXT", "XT_BMXX", "XT_QYXX"}) {
        SCOPED_TRACE(table);
        bool ok = false;
        std::string message;
        Open(std::string("SELECT * FROM ") + table, &ok, &message);
        EXPECT_TRUE(ok) << message;
    }
    priv::QueryResult posts = Open("SELECT JS_DM, JS_MC FROM QX_ROLES ORDER BY JS_DM");
    std::set<std::pair<std::string, std::string>> found;
    for (; !posts.Eof(); posts.Next())
        found.emplace(posts.AsString("JS_DM"), posts.AsString("JS_MC"));
    EXPECT_EQ(
        found,
        (std::set<std::pair<std::string, std::string>>{
            {"0", "超级管理员"}, {"SYSTEM", "系统管理员"}, {"BUSINESS", "业务员"}, {"AUDITOR", "审核员"}}));
}

TEST_P(HostDatabase, OpenedQueryReadsEveryRowByColumnNameInAnyCase)
{
    ASSERT_TRUE(Db().ExecAll({
        "INSERT INTO QX_CZY(CZY_DM, CZY_MC, PWD, YXBZ, ZHDLSJ) VALUES('admin','管理员','x','Y','2024-03-05 "
        "14:07')",
        "INSERT INTO QX_CZY(CZY_DM, CZY_MC, PWD, YXBZ) VALUES('zhang','张三','y','N')",
        "INSERT INTO QX_CZYRROLE(CZY_DM, JS_DM) VALUES('admin','0')",
        "INSERT INTO XT_QYXX(QYID, QYSBH, QYMC, LBDM) VALUES(1001,'91110000X','北京某某有限公司',0)",
    }));
    priv::QueryResult rows = Open("SELECT t1.*, t3.JS_DM FROM QX_CZY t1 LEFT JOIN QX_CZYRROLE t3 ON "
                                  "t3.CZY_DM=t1.CZY_DM ORDER BY t1.CZY_DM");
    ASSERT_EQ(rows.RecordCount(), 2);
    // PostgreSQL hands the names back in lower case; the look-up does not care.
    EXPECT_EQ(rows.Columns().front(), GetParam() == Backend::PostgreSQL ? "czy_dm" : "CZY_DM");
    for (const char* name : {"CZY_DM", "czy_dm", "Czy_Dm"})
        EXPECT_EQ(rows.AsString(name), "admin") << name;
    EXPECT_EQ(rows.AsString("CZY_MC"), "管理员");
    EXPECT_EQ(rows.AsString("JS_DM"), "0");
    EXPECT_DOUBLE_EQ(rows.AsDateTime("ZHDLSJ"), priv::EncodeDateTime({2024, 3, 5, 14, 7, 0}));
    EXPECT_TRUE(rows.IsNull("XZSJ"));
    EXPECT_DOUBLE_EQ(rows.AsDateTime("XZSJ"), 0.0);
    rows.Next();
    EXPECT_FALSE(rows.Eof());
    EXPECT_EQ(rows.AsString("czy_dm"), "zhang");
    EXPECT_TRUE(rows.IsNull("JS_DM"));
    EXPECT_TRUE(rows.IsNull("ZHDLSJ"));
    rows.Next();
    EXPECT_TRUE(rows.Eof());

    priv::QueryResult company = Open("SELECT QYID,QYSBH,QYMC from XT_QYXX where 1=1 and LBDM=0");
    ASSERT_EQ(company.RecordCount(), 1);
    EXPECT_EQ(company.AsInteger("QYID"), 1001);
    EXPECT_EQ(company.AsString("qyid"), "1001");
    EXPECT_EQ(company.AsString("QYMC"), "北京某某有限公司");
    EXPECT_TRUE(Open("SELECT * FROM XT_QYXX WHERE LBDM=10").Eof());
}

TEST_P(HostDatabase, AQueryObjectMayAskForItsFirstRowsOnly)
{
    ASSERT_TRUE(Db().ExecAll({"INSERT INTO QX_ROLES(JS_DM, JS_MC) VALUES('GW00001','a')",
                              "INSERT INTO QX_ROLES(JS_DM, JS_MC) VALUES('GW00002','b')",
                              "INSERT INTO QX_ROLES(JS_DM, JS_MC) VALUES('GW00003','c')"}));
    priv::QueryResult first;
    first.SetMaxRecords(1);
    std::string message;
    ASSERT_TRUE(Host().ExecADOQueryMsg(
        priv::kMainConnection, "SELECT JS_DM FROM QX_ROLES WHERE JS_DM LIKE 'GW%' ORDER BY JS_DM DESC", first,
        message, true));
    EXPECT_EQ(first.RecordCount(), 1);
    EXPECT_EQ(first.AsString("JS_DM"), "GW00003");
    first.SetMaxRecords(0);
    ASSERT_TRUE(
        Host().ExecADOQueryMsg(priv::kMainConnection, "SELECT JS_DM FROM QX_ROLES", first, message, true));
    EXPECT_EQ(first.RecordCount(), 7); // the four built-in posts as well
}

TEST_P(HostDatabase, QuotesBackslashesAndLongTextsAreStoredAsWritten)
{
    const std::string name = "O'Neil 的部门";
    const std::string quoted = Host().ReplaceStr(name, "'", "''");
    ASSERT_TRUE(Run("INSERT INTO XT_BMXX(QYID, BM_DM, BM_MC) VALUES(0,'D''1','" + quoted + "')"));
    priv::QueryResult found = Open("SELECT BM_DM, BM_MC FROM XT_BMXX WHERE BM_MC='" + quoted + "'");
    ASSERT_EQ(found.RecordCount(), 1);
    EXPECT_EQ(found.AsString("BM_MC"), name);
    EXPECT_EQ(found.AsString("BM_DM"), "D'1");

    // Enciphered passwords may hold backslashes; they stay literal.
    const std::string password = "a\\b\\\\c'%_";
    ASSERT_TRUE(
        Run("INSERT INTO QX_CZY(CZY_DM, PWD) VALUES('u1','" + Host().ReplaceStr(password, "'", "''") + "')"));
    EXPECT_EQ(Db().Scalar("SELECT PWD FROM QX_CZY WHERE CZY_DM='u1'"), password);

    // Longer than the 255 bytes the in-memory records keep: the table keeps it all.
    std::string longText;
    for (int i = 0; i < 150; ++i)
        longText += "税";
    longText += "end";
    ASSERT_GT(priv::Utf8ToHost(longText).size(), 255u);
    ASSERT_TRUE(
        Run("UPDATE QX_CZY SET ZZ='" + longText + "', DESCRIPTION='" + longText + "' where CZY_DM='u1'"));
    priv::QueryResult row = Open("SELECT ZZ, DESCRIPTION FROM QX_CZY WHERE CZY_DM='u1'");
    EXPECT_EQ(row.AsString("ZZ"), longText);
    EXPECT_EQ(row.AsString("DESCRIPTION"), longText);
}

// Bulk loading: every value arrives as given (texts COPY's format has to
// escape, empty text apart from NULL), a block at a time; a value the column
// cannot hold, or a row of the wrong width, fails the whole transaction.
TEST_P(HostDatabase, BulkLoadKeepsEveryValueOrFailsTheTransaction)
{
    struct Department {
        const char* code;
        std::optional<std::string> name; // nullopt: NULL
    };
    const std::vector<Department> departments = {
        {"T1", std::string("征收\t管理\n科\r一")},
        {"T2", std::string("C:\\税务\\")},
        {"T3", std::string("\\N")},
        {"T4", std::string("x\n\\.\ny")},
        {"T5", std::string("")},
        {"T6", std::nullopt},
        {"T7", std::string("\\t不是制表符\\\\")},
    };
    std::size_t given = 0;
    std::vector<std::size_t> blocks;
    const fennix::CopyRowSource next = [&](fennix::CopyRow& row) {
        if (given == departments.size())
            return false;
        const Department& department = departments[given++];
        row.Text("0");
        row.Text(department.code);
        if (department.name)
            row.Text(*department.name);
        else
            row.Null();
        return true;
    };
    const fennix::CopyProgress progress = [&](std::size_t sent) { blocks.push_back(sent); };
    const std::vector<std::string> columns = {"QYID", "BM_DM", "BM_MC"};
    std::string message;

    if (!Db().IsPostgres()) {
        ASSERT_TRUE(Host().DBBeginTrans(kMainConnection, message)) << message;
        EXPECT_FALSE(fennix::CopyRows(kMainConnection, "XT_BMXX", columns, next, 3, progress, message));
        EXPECT_NE(message.find("PostgreSQL"), std::string::npos) << message;
        EXPECT_EQ(given, 0u) << "refused before a row is read";
        ASSERT_TRUE(Host().DBRollbackTrans(kMainConnection, message)) << message;
        return;
    }

    // Only inside a host transaction, and only for plain names.
    EXPECT_FALSE(fennix::CopyRows(kMainConnection, "XT_BMXX", columns, next, 3, progress, message));
    EXPECT_NE(message.find("没有进行中的事务"), std::string::npos) << message;
    ASSERT_TRUE(Host().DBBeginTrans(kMainConnection, message)) << message;
    EXPECT_FALSE(
        fennix::CopyRows(kMainConnection, "XT_BMXX; DROP TABLE QX_CZY", columns, next, 3, progress, message));
    EXPECT_FALSE(fennix::CopyRows(kMainConnection, "XT_BMXX", {"QYID", "BM_DM", "BM_MC)"}, next, 3, progress,
                                  message));
    EXPECT_EQ(given, 0u);

    ASSERT_TRUE(fennix::CopyRows(kMainConnection, "XT_BMXX", columns, next, 3, progress, message)) << message;
    EXPECT_EQ(blocks, (std::vector<std::size_t>{3, 6, 7}));
    ASSERT_TRUE(Host().DBCommitTrans(kMainConnection, message)) << message;
    priv::QueryResult rows = Open("SELECT BM_DM, BM_MC FROM XT_BMXX ORDER BY BM_DM");
    ASSERT_EQ(rows.RecordCount(), static_cast<int>(departments.size()));
    for (const Department& department : departments) {
        SCOPED_TRACE(department.code);
        EXPECT_EQ(rows.AsString("BM_DM"), department.code);
        EXPECT_EQ(rows.IsNull("BM_MC"), !department.name);
        EXPECT_EQ(rows.AsString("BM_MC"), department.name.value_or(""));
        rows.Next();
    }

    // Refused rows: the server's own reason, naming the column; the
    // transaction then keeps nothing, and the connection serves the next one.
    struct Refused {
        const char* what;
        std::function<void(fennix::CopyRow&)> row;
        const char* said;
    };
    const std::vector<Refused> refusals = {
        {"a company code that is no number",
         [](fennix::CopyRow& row) {
             row.Text("12ab");
             row.Text("R1");
             row.Null();
         },
         "qyid"},
        {"a duplicate code",
         [](fennix::CopyRow& row) {
             row.Text("0");
             row.Text("T1");
             row.Null();
         },
         "xt_bmxx"},
        {"a row of two values",
         [](fennix::CopyRow& row) {
             row.Text("0");
             row.Text("R2");
         },
         "第 2 行有 2 个值"},
    };
    for (const Refused& refused : refusals) {
        SCOPED_TRACE(refused.what);
        int sent = 0;
        const fennix::CopyRowSource good_then_bad = [&](fennix::CopyRow& row) {
            if (sent == 2)
                return false;
            if (sent++ == 0) {
                row.Text("0");
                row.Text("R0");
                row.Text("先到的一行");
            } else {
                refused.row(row);
            }
            return true;
        };
        ASSERT_TRUE(Host().DBBeginTrans(kMainConnection, message)) << message;
        message.clear();
        EXPECT_FALSE(fennix::CopyRows(kMainConnection, "XT_BMXX", columns, good_then_bad, 500, {}, message));
        EXPECT_NE(Lower(message).find(refused.said), std::string::npos) << message;
        EXPECT_FALSE(Host().DBCommitTrans(kMainConnection, message)) << "a commit would keep nothing of it";
        EXPECT_FALSE(Host().DBInTransaction(kMainConnection));
        EXPECT_EQ(Count("XT_BMXX"), static_cast<int>(departments.size()));
    }
    ASSERT_TRUE(Host().DBBeginTrans(kMainConnection, message)) << message;
    ASSERT_TRUE(Run("INSERT INTO XT_BMXX(QYID, BM_DM, BM_MC) VALUES(0,'R9','之后')"));
    ASSERT_TRUE(Host().DBCommitTrans(kMainConnection, message)) << message;
    EXPECT_EQ(Count("XT_BMXX"), static_cast<int>(departments.size()) + 1);
}

// A result of thousands of rows is held in blocks: every row, every text
// (one far longer than a block of texts) and every null stays where it was
// read, also after the blocks are given back for the next statement.
TEST_P(HostDatabase, ALargeResultKeepsEveryCellAsRead)
{
    const std::string longText =
        Db().IsPostgres() ? "repeat('汉', 30000)" : "replace(hex(zeroblob(30000)), '00', '汉')";
    const std::string select =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
        "SELECT i, CASE WHEN i = 2500 THEN " +
        longText +
        " ELSE '第' || i || '行' END AS t, CASE WHEN i % 7 = 0 THEN NULL ELSE i * 2 END AS d "
        "FROM n ORDER BY i";
    priv::QueryResult rows;
    std::string message;
    ASSERT_TRUE(Host().ExecADOQueryMsg(kMainConnection, select, rows, message, true)) << message;
    ASSERT_EQ(rows.RecordCount(), 5000);
    std::string expectedLong;
    for (int i = 0; i < 30000; ++i)
        expectedLong += "汉";
    int checked = 0;
    for (int i = 1; !rows.Eof(); rows.Next(), ++i) {
        ASSERT_EQ(rows.AsInteger("i"), i);
        ASSERT_EQ(rows.AsString("T"), i == 2500 ? expectedLong : "第" + std::to_string(i) + "行") << i;
        ASSERT_EQ(rows.IsNull("d"), i % 7 == 0) << i;
        ASSERT_EQ(rows.AsInteger("d"), i % 7 == 0 ? 0 : 2 * i) << i;
        ++checked;
    }
    EXPECT_EQ(checked, 5000);
    rows.MoveTo(1024);
    EXPECT_EQ(rows.AsString("t"), "第1025行");
    rows.MoveTo(1023);
    EXPECT_EQ(rows.AsString("t"), "第1024行");

    ASSERT_TRUE(Host().ExecADOQueryMsg(kMainConnection, "SELECT JS_MC FROM QX_ROLES WHERE JS_DM='SYSTEM'",
                                       rows, message, true))
        << message;
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.AsString("JS_MC"), "系统管理员");
}

TEST_P(HostDatabase, PermissionNodeCodesGrowAndAreNeverReused)
{
    const std::string insert =
        "INSERT INTO QX_PRMSMAP(DYDM, DYMC, PARENT_DM, PRMS_TYPE, KZDM) VALUES('02','',5,'20',0)";
    std::vector<long long> codes;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Run(insert));
        codes.push_back(
            Open("SELECT MAX(PRMS_DM) AS PRMS_DM FROM QX_PRMSMAP WHERE DYDM='02'").AsInteger("PRMS_DM"));
    }
    EXPECT_GT(codes[0], 0);
    EXPECT_LT(codes[0], codes[1]);
    EXPECT_LT(codes[1], codes[2]);
    // The greatest node goes; the next one still gets a greater code.
    ASSERT_TRUE(Run("DELETE FROM QX_PRMSMAP WHERE PRMS_DM=" + std::to_string(codes[2])));
    ASSERT_TRUE(Run(insert));
    EXPECT_GT(Open("SELECT MAX(PRMS_DM) AS PRMS_DM FROM QX_PRMSMAP").AsInteger("PRMS_DM"), codes[2]);
}

TEST_P(HostDatabase, FailedStatementAnswersFalseWithTheDatabasesReason)
{
    fennix::ClearExecutedStatements(); // keeps the statement log from here on
    bool ok = true;
    std::string message;
    priv::QueryResult rows = Open("SELECT * FROM NO_SUCH_TABLE", &ok, &message);
    EXPECT_FALSE(ok);
    EXPECT_NE(Lower(message).find("no_such_table"), std::string::npos) << message;
    EXPECT_TRUE(rows.Eof());
    EXPECT_EQ(rows.RecordCount(), 0);

    ASSERT_TRUE(Run("INSERT INTO QX_ROLES(JS_DM, JS_MC) VALUES('GW00001','会计')"));
    message.clear();
    EXPECT_FALSE(Run("INSERT INTO QX_ROLES(JS_DM, JS_MC) VALUES('GW00001','出纳')", &message));
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(Db().Scalar("SELECT JS_MC FROM QX_ROLES WHERE JS_DM='GW00001'"), "会计");

    // Every statement handed over is in the statement log, failed ones too.
    const auto log = fennix::ExecutedStatements();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "SELECT * FROM NO_SUCH_TABLE");
    EXPECT_EQ(log[2], "INSERT INTO QX_ROLES(JS_DM, JS_MC) VALUES('GW00001','出纳')");

    fennix::Close();
    message.clear();
    EXPECT_FALSE(Run("SELECT 1", &message));
    EXPECT_NE(message.find("MainAppCon"), std::string::npos) << message;
}

TEST_P(HostDatabase, TransactionCommitsOrRollsBack)
{
    std::string message;
    const std::string insert = "INSERT INTO XT_BMXX(QYID, BM_DM, BM_MC) VALUES(0,'";
    ASSERT_TRUE(Host().DBBeginTrans(kMainConnection, message)) << message;
    ASSERT_TRUE(Run(insert + "B1','财务部')"));
    EXPECT_FALSE(Host().DBBeginTrans(kMainConnection, message)); // one at a time
    ASSERT_TRUE(Host().DBRollbackTrans(kMainConnection, message)) << message;
    EXPECT_EQ(Count("XT_BMXX"), 0);

    ASSERT_TRUE(Host().DBBeginTrans(kMainConnection, message)) << message;
    ASSERT_TRUE(Run(insert + "B1','财务部')"));
    ASSERT_TRUE(Run(insert + "B2','办税服务部')"));
    ASSERT_TRUE(Host().DBCommitTrans(kMainConnection, message)) << message;
    EXPECT_EQ(Count("XT_BMXX"), 2);

    message.clear();
    EXPECT_FALSE(Host().DBCommitTrans(kMainConnection, message));
    EXPECT_FALSE(message.empty());
    EXPECT_FALSE(Host().DBRollbackTrans(kMainConnection, message));
}

TEST_P(HostDatabase, CommitAfterAFailedStatementIsHonest)
{
    std::string message;
    ASSERT_TRUE(Host().DBBeginTrans(kMainConnection, message)) << message;
    ASSERT_TRUE(Run("INSERT INTO XT_BMXX(QYID, BM_DM, BM_MC) VALUES(0,'B1','财务部')"));
    EXPECT_FALSE(Run("INSERT INTO XT_BMXX(QYID, BM_DM, BM_MC) VALUES(0,'B1','重复')"));
    if (GetParam() == Backend::PostgreSQL) {
        // The server has rolled the transaction back; the commit says so.
        EXPECT_FALSE(Host().DBCommitTrans(kMainConnection, message));
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(Count("XT_BMXX"), 0);
    } else {
        // SQLite undoes the failed statement only.
        EXPECT_TRUE(Host().DBCommitTrans(kMainConnection, message)) << message;
        EXPECT_EQ(Count("XT_BMXX"), 1);
    }
    // Either way the connection is ready for the next transaction.
    ASSERT_TRUE(Host().DBBeginTrans(kMainConnection, message)) << message;
    ASSERT_TRUE(Host().DBRollbackTrans(kMainConnection, message)) << message;
}

TEST_P(HostDatabase, StatementsFailOnDemand)
{
    fennix::ClearExecutedStatements();
    fennix::FailStatementsContaining("QX_ROLES", 1, 2);
    std::vector<bool> results;
    std::string message;
    for (int i = 0; i < 4; ++i) {
        std::string text;
        results.push_back(
            Run("UPDATE QX_ROLES SET JS_MC='审核员" + std::to_string(i) + "' WHERE JS_DM='AUDITOR'", &text));
        if (!results.back())
            message = text;
    }
    EXPECT_EQ(results, (std::vector<bool>{true, false, false, true}));
    EXPECT_NE(message.find("QX_ROLES"), std::string::npos) << message;
    EXPECT_EQ(Db().Scalar("SELECT JS_MC FROM QX_ROLES WHERE JS_DM='AUDITOR'"), "审核员3");
    // Other statements are untouched; the log keeps every statement.
    EXPECT_TRUE(Run("DELETE FROM XT_BMXX"));
    EXPECT_EQ(fennix::ExecutedStatements().size(), 5u);

    // A failing commit ends the transaction without its changes.
    fennix::FailStatementsContaining("COMMIT", 0, 1);
    ASSERT_TRUE(Host().DBBeginTrans(kMainConnection, message)) << message;
    ASSERT_TRUE(Run("INSERT INTO XT_BMXX(QYID, BM_DM, BM_MC) VALUES(0,'B1','财务部')"));
    EXPECT_FALSE(Host().DBCommitTrans(kMainConnection, message));
    EXPECT_EQ(Count("XT_BMXX"), 0);

    fennix::FailStatementsContaining("BEGIN");
    EXPECT_FALSE(Host().DBBeginTrans(kMainConnection, message));
    EXPECT_NE(message.find("BEGIN"), std::string::npos) << message;

    fennix::ClearStatementFailures();
    fennix::ClearExecutedStatements();
    EXPECT_TRUE(Host().DBBeginTrans(kMainConnection, message)) << message;
    EXPECT_TRUE(Run("UPDATE QX_ROLES SET JS_MC='审核员' WHERE JS_DM='AUDITOR'"));
    EXPECT_TRUE(Host().DBCommitTrans(kMainConnection, message)) << message;
    EXPECT_EQ(fennix::ExecutedStatements(),
              (std::vector<std::string>{"UPDATE QX_ROLES SET JS_MC='审核员' WHERE JS_DM='AUDITOR'"}));

    // Opening again forgets the failures and the log.
    fennix::FailStatementsContaining("QX_ROLES");
    ASSERT_TRUE(Db().Reopen({}));
    EXPECT_TRUE(fennix::ExecutedStatements().empty());
    EXPECT_TRUE(Run("UPDATE QX_ROLES SET JS_MC='审核员' WHERE JS_DM='AUDITOR'"));
}

TEST_P(HostDatabase, ScriptThatFailsLeavesNothingBehind)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("broken.sql");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("-- two statements, the second one broken\nCREATE TABLE T_FIRST (\n    A INTEGER\n);\n"
               "CREATE TABLE T_SECOND (;\n");
    file.close();
    std::string error;
    EXPECT_FALSE(fennix::ApplySqlScript(path.toStdString(), error));
    EXPECT_NE(error.find("T_SECOND"), std::string::npos) << error;
    bool ok = true;
    Open("SELECT * FROM T_FIRST", &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(fennix::ApplySqlScript(folder.filePath("missing.sql").toStdString(), error));
}

TEST(DatabaseAddress, IsShownWithoutItsPasswords)
{
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://priv:s3cr3t@db.example:5432/privilege",
         "postgresql://priv:***@db.example:5432/privilege"},
        {"postgres://priv:p@ss:w@[::1]:5432/privilege", "postgres://priv:***@[::1]:5432/privilege"},
        {"postgresql://priv@db.example/privilege", "postgresql://priv@db.example/privilege"},
        {"postgresql:///privilege?host=/run/pg&password=s3cr3t&user=priv",
         "postgresql:///privilege?host=/run/pg&password=***&user=priv"},
        {"postgresql://priv:a@h/d?password=b", "postgresql://priv:***@h/d?password=***"},
        {"sqlite:/srv/data/user:name@host.db", "sqlite:/srv/data/user:name@host.db"},
    };
    for (const auto& [url, shown] : cases)
        EXPECT_EQ(fennix::UrlForDisplay(url), shown) << url;
}

// Cells arrive as the host has always handed them on, whatever the column's
// type on each database.
TEST_P(HostDatabase, CellsReadAsTextOfTheHostsForms)
{
    const bool postgres = GetParam() == Backend::PostgreSQL;
    struct CellCase {
        const char* expression;
        bool isNull;
        const char* text;
    };
    std::vector<CellCase> cases = {
        {"42", false, "42"},
        {"-7", false, "-7"},
        {"CAST(NULL AS TEXT)", true, ""},
        {"''", false, ""},
        {"'北京某某有限公司'", false, "北京某某有限公司"},
        {"'a''b\\c'", false, "a'b\\c"},
        {"1.5", false, "1.5"},
        {"CAST(2 AS REAL)", false, "2"},
        {"CAST(0.1 AS DOUBLE PRECISION) * 3", false, "0.30000000000000004"},
    };
    if (postgres) {
        cases.push_back({"TIMESTAMP '2024-03-05 14:07:09.250'", false, "2024-03-05 14:07:09"});
        cases.push_back({"DATE '2024-03-05'", false, "2024-03-05"});
        cases.push_back({"TIME '08:30:01.5'", false, "08:30:01"});
        cases.push_back({"TRUE", false, "1"});
        cases.push_back({"1 = 2", false, "0"});
        cases.push_back({"CAST(12.50 AS NUMERIC(6, 2))", false, "12.5"});
    } else {
        cases.push_back({"CAST('ab' AS BLOB)", false, "ab"});
    }
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.expression);
        priv::QueryResult rows = Open(std::string("SELECT ") + c.expression + " AS v");
        ASSERT_EQ(rows.RecordCount(), 1);
        EXPECT_EQ(rows.IsNull("V"), c.isNull);
        EXPECT_EQ(rows.AsString("v"), c.text);
    }
}

// Queries asked again run from their compiled statement where the database
// gains from it (SQLite); results, failures and a table made anew are the
// same as without.
TEST_P(HostDatabase, QueriesAskedAgainAnswerAsTheFirstTime)
{
    const bool sqlite = GetParam() == Backend::SQLite;
    ASSERT_TRUE(Db().Exec("INSERT INTO XT_BMXX(QYID, BM_DM, BM_MC) VALUES(0, 'B1', '财务部')"));
    const std::string select = "SELECT * FROM XT_BMXX WHERE QYID=0";
    const std::size_t before = fennix::CachedStatementCount(kMainConnection);
    for (int i = 0; i < 3; ++i) {
        priv::QueryResult rows = Open(select);
        ASSERT_EQ(rows.RecordCount(), 1);
        EXPECT_EQ(rows.AsString("BM_MC"), "财务部");
    }
    EXPECT_EQ(fennix::CachedStatementCount(kMainConnection), sqlite ? before + 1 : 0u);
    ASSERT_TRUE(Run("UPDATE XT_BMXX SET BM_MC='办税服务部' WHERE BM_DM='B1'"));
    EXPECT_EQ(fennix::CachedStatementCount(kMainConnection), sqlite ? before + 1 : 0u)
        << "writes are not kept";
    EXPECT_EQ(Open(select).AsString("BM_MC"), "办税服务部");

    // The table goes: the kept query fails with the database's reason, every
    // time; made again with other columns, it answers with them.
    ASSERT_TRUE(Db().Exec("DROP TABLE XT_BMXX"));
    for (int i = 0; i < 2; ++i) {
        bool ok = true;
        std::string message;
        priv::QueryResult rows = Open(select, &ok, &message);
        EXPECT_FALSE(ok);
        EXPECT_NE(Lower(message).find("xt_bmxx"), std::string::npos) << message;
        EXPECT_TRUE(rows.Eof());
        EXPECT_TRUE(rows.Columns().empty());
    }
    ASSERT_TRUE(
        Db().ExecAll({"CREATE TABLE XT_BMXX (BM_DM text, QYID integer, BM_MC text, BZ text)",
                      "INSERT INTO XT_BMXX(BM_DM, QYID, BM_MC, BZ) VALUES('B2', 0, '稽查局', '新')"}));
    priv::QueryResult rows = Open(select);
    ASSERT_EQ(rows.RecordCount(), 1);
    ASSERT_EQ(rows.Columns().size(), 4u);
    EXPECT_EQ(Lower(rows.Columns().front()), "bm_dm");
    EXPECT_EQ(rows.AsString("BM_MC"), "稽查局");
    EXPECT_EQ(rows.AsString("BZ"), "新");

    // One statement at a time, as ever.
    bool ok = true;
    Open("SELECT 1 AS a; SELECT 2 AS b", &ok);
    EXPECT_FALSE(ok);
}

// A query that wants its first rows gets exactly those, in its order, inside
// a host transaction or outside one, and leaves the transaction state as it
// found it; one that fails still fails.
TEST_P(HostDatabase, FirstRowsOnlyKeepTheTransactionAsItWas)
{
    ASSERT_TRUE(
        Db().ExecAll({"INSERT INTO QX_PRMSMAP(DYDM, DYMC, PARENT_DM, PRMS_TYPE, KZDM) VALUES('F1', '', "
                      "0, '30', 0)",
                      "INSERT INTO QX_PRMSMAP(DYDM, DYMC, PARENT_DM, PRMS_TYPE, KZDM) VALUES('F1', '', "
                      "0, '30', 0)",
                      "INSERT INTO QX_PRMSMAP(DYDM, DYMC, PARENT_DM, PRMS_TYPE, KZDM) VALUES('F1', '', "
                      "0, '30', 0)"}));
    const std::string newest = "SELECT PRMS_DM FROM QX_PRMSMAP WHERE DYDM='F1' order by PRMS_DM desc";
    const std::string greatest = Db().Scalar("SELECT MAX(PRMS_DM) FROM QX_PRMSMAP");
    auto first = [&](int wanted, bool* ok = nullptr, std::string* message = nullptr) {
        priv::QueryResult rows;
        rows.SetMaxRecords(wanted);
        std::string text;
        const bool opened = Host().ExecADOQueryMsg(kMainConnection, newest, rows, text, true);
        if (ok)
            *ok = opened;
        if (message)
            *message = text;
        return rows;
    };
    std::string message;
    for (int wanted : {1, 2, 5}) {
        SCOPED_TRACE(wanted);
        priv::QueryResult rows = first(wanted);
        ASSERT_EQ(rows.RecordCount(), std::min(wanted, 3));
        EXPECT_EQ(rows.AsString("PRMS_DM"), greatest);
        // Outside a transaction nothing stays open.
        ASSERT_TRUE(Host().DBBeginTrans(kMainConnection, message)) << message;
        ASSERT_TRUE(Host().DBRollbackTrans(kMainConnection, message)) << message;
    }

    // Inside one the read-back sees the transaction's own insert, and the
    // transaction goes on: its rollback takes the insert away.
    ASSERT_TRUE(Host().DBBeginTrans(kMainConnection, message)) << message;
    ASSERT_TRUE(
        Run("INSERT INTO QX_PRMSMAP(DYDM, DYMC, PARENT_DM, PRMS_TYPE, KZDM) VALUES('F1', '', 0, '30', 0)"));
    const std::string ours = first(1).AsString("PRMS_DM");
    EXPECT_GT(std::stoll(ours), std::stoll(greatest));
    ASSERT_TRUE(Run("UPDATE QX_PRMSMAP SET DYMC='x' WHERE PRMS_DM=" + ours));
    ASSERT_TRUE(Host().DBRollbackTrans(kMainConnection, message)) << message;
    EXPECT_EQ(Db().Scalar("SELECT MAX(PRMS_DM) FROM QX_PRMSMAP WHERE DYDM='F1'"), greatest);

    // A failing query fails with the database's reason, and leaves no
    // transaction open behind it.
    bool ok = true;
    priv::QueryResult none;
    none.SetMaxRecords(1);
    EXPECT_FALSE(Host().ExecADOQueryMsg(kMainConnection, "SELECT PRMS_DM FROM NO_SUCH_TABLE order by PRMS_DM",
                                        none, message, true));
    EXPECT_NE(Lower(message).find("no_such_table"), std::string::npos) << message;
    EXPECT_TRUE(none.Eof());
    ASSERT_TRUE(Host().DBBeginTrans(kMainConnection, message)) << message;
    ASSERT_TRUE(Host().DBRollbackTrans(kMainConnection, message)) << message;
    (void)ok;

    // A statement that is no query runs whatever the row limit.
    priv::QueryResult limited;
    limited.SetMaxRecords(1);
    ASSERT_TRUE(Host().ExecADOQueryMsg(kMainConnection, "UPDATE QX_PRMSMAP SET DYMC='y' WHERE DYDM='F1'",
                                       limited, message, true))
        << message;
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM QX_PRMSMAP WHERE DYMC='y'"), "3");
}

// The statement log is kept only once a test asks for it, until fennix
// opens again.
TEST_P(HostDatabase, StatementLogIsKeptOnlyWhenAskedFor)
{
    ASSERT_TRUE(Db().Reopen({}));
    ASSERT_TRUE(Run("UPDATE QX_ROLES SET JS_MC='审核员' WHERE JS_DM='AUDITOR'"));
    EXPECT_TRUE(fennix::ExecutedStatements().empty());
    fennix::ClearExecutedStatements();
    ASSERT_TRUE(Run("DELETE FROM XT_BMXX"));
    EXPECT_EQ(fennix::ExecutedStatements(), (std::vector<std::string>{"DELETE FROM XT_BMXX"}));
    ASSERT_TRUE(Db().Reopen({}));
    ASSERT_TRUE(Run("DELETE FROM XT_BMXX"));
    EXPECT_TRUE(fennix::ExecutedStatements().empty());
}

// Several workstations: the permission store inserts a node and reads its
// code back as the greatest PRMS_DM of its DYDM, in one host transaction.
class Workstations : public HostDatabase {
protected:
    void AdjustSettings(fennix::Settings& settings) override { settings.busyTimeoutMs = 300; }
    const std::string insert_ =
        "INSERT INTO QX_PRMSMAP(DYDM, DYMC, PARENT_DM, PRMS_TYPE, KZDM) VALUES('1001','',0,'10',1001)";
    const std::string readBack_ = "SELECT MAX(PRMS_DM) AS PRMS_DM FROM QX_PRMSMAP WHERE DYDM='1001'";
};

TEST_P(Workstations, ReadBackFindsOurOwnNode)
{
    auto other = Db().OpenSecondConnection("OtherWorkstation");
    ASSERT_TRUE(other->Ok());
    std::string message;
    ASSERT_TRUE(Host().DBBeginTrans(kMainConnection, message)) << message;
    ASSERT_TRUE(Run(insert_));

    if (GetParam() == Backend::PostgreSQL) {
        EXPECT_EQ(Open("SHOW transaction_isolation").AsString("transaction_isolation"), "repeatable read");
        // The other workstation adds a node of the same DYDM and commits
        // between our insert and our read-back.
        ASSERT_TRUE(other->Begin(&message)) << message;
        ASSERT_TRUE(other->Exec(insert_));
        ASSERT_TRUE(other->Commit(&message)) << message;
    } else {
        // SQLite: the other workstation waits for our transaction and gives
        // up after the busy timeout.
        EXPECT_FALSE(other->Begin(&message));
        EXPECT_NE(Lower(message).find("locked"), std::string::npos) << message;
    }
    const long long ours = Open(readBack_).AsInteger("PRMS_DM");
    ASSERT_TRUE(Host().DBCommitTrans(kMainConnection, message)) << message;

    if (GetParam() == Backend::SQLite) {
        ASSERT_TRUE(other->Begin(&message)) << message;
        ASSERT_TRUE(other->Exec(insert_));
        ASSERT_TRUE(other->Commit(&message)) << message;
    }
    priv::QueryResult all = Open("SELECT PRMS_DM FROM QX_PRMSMAP WHERE DYDM='1001' ORDER BY PRMS_DM");
    ASSERT_EQ(all.RecordCount(), 2);
    EXPECT_EQ(ours, all.AsInteger("PRMS_DM"));
    all.Next();
    // Outside a transaction the read-back would now give the other node.
    EXPECT_EQ(Open(readBack_).AsInteger("PRMS_DM"), all.AsInteger("PRMS_DM"));
    EXPECT_GT(all.AsInteger("PRMS_DM"), ours);
}

// A read of several statements sees one state: another workstation's commit
// in between is not seen (PostgreSQL) or waits for the read to end (SQLite).
TEST_P(Workstations, AReadSeesOneStateWhileAnotherWorkstationWrites)
{
    auto other = Db().OpenSecondConnection("OtherWorkstation");
    ASSERT_TRUE(other->Ok());
    const std::string count = "SELECT COUNT(*) AS N FROM QX_PRMSMAP WHERE DYDM='1001'";
    std::string message;
    ASSERT_TRUE(Host().DBBeginRead(kMainConnection, message)) << message;
    EXPECT_EQ(Open(count).AsInteger("N"), 0);
    if (GetParam() == Backend::PostgreSQL) {
        ASSERT_TRUE(other->Exec(insert_));
    } else {
        EXPECT_FALSE(other->Exec(insert_)); // locked until the read ends
    }
    EXPECT_EQ(Open(count).AsInteger("N"), 0);
    // Reads nest; a host transaction waits for the outermost read to end.
    ASSERT_TRUE(Host().DBBeginRead(kMainConnection, message)) << message;
    Host().DBEndRead(kMainConnection);
    EXPECT_FALSE(Host().DBBeginTrans(kMainConnection, message));
    if (GetParam() == Backend::PostgreSQL) {
        EXPECT_FALSE(Run(insert_)) << "a read writes nothing";
    }
    Host().DBEndRead(kMainConnection);
    Host().DBEndRead(kMainConnection); // one end too many does nothing

    if (GetParam() == Backend::SQLite) {
        ASSERT_TRUE(other->Exec(insert_));
    }
    EXPECT_EQ(Open(count).AsInteger("N"), 1);

    // Inside a host transaction a read joins it and leaves it open.
    ASSERT_TRUE(Host().DBBeginTrans(kMainConnection, message)) << message;
    ASSERT_TRUE(Run(insert_));
    ASSERT_TRUE(Host().DBBeginRead(kMainConnection, message)) << message;
    EXPECT_EQ(Open(count).AsInteger("N"), 2);
    Host().DBEndRead(kMainConnection);
    ASSERT_TRUE(Host().DBRollbackTrans(kMainConnection, message)) << message;
    EXPECT_EQ(Open(count).AsInteger("N"), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, HostDatabase, ::testing::ValuesIn(priv::test::AvailableBackends()),
                         priv::test::BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, Workstations, ::testing::ValuesIn(priv::test::AvailableBackends()),
                         priv::test::BackendName);

} // namespace
