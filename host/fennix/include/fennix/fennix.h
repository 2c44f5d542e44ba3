// Fennix, the host framework library of the substitute host: the database
// connection MainAppCon, message boxes and the message catalogue, the host's
// records and application descriptors, settings files and the main-frame
// channel. The module reaches all of it through priv::Host (Services()); the
// host application configures it through the functions below.
//
// Every text is UTF-8. Everything runs on the host's user-interface thread.
// No Qt type appears here; the one Qt-facing type lives in
// fennix/host_message_event.h.
#pragma once

#include "boundary/host.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#if defined(FENNIX_BUILDING)
#define FENNIX_API __attribute__((visibility("default")))
#else
#define FENNIX_API
#endif

namespace fennix {

struct Settings {
    // "sqlite:PATH" (a relative PATH is taken from appDir) or
    // "postgresql://user[:password]@host[:port]/database[?host=/socket/dir]".
    std::string databaseUrl;
    std::string appDir;      // the host's folder; GetAppPath() = appDir + '/'
    std::string appsFile;    // JSON applications file; empty: no descriptors
    std::string companyId;   // "QYID" of the company-information record (may be empty)
    std::string versionType; // when non-empty overrides the file's "versionType"
    bool agency = false;     // CheckAgencyExist
    std::string logFolder;   // empty: appDir + "/Log"
    // How long a statement waits for a lock that another connection holds
    // (SQLite's busy timeout, PostgreSQL's lock_timeout) before it fails with
    // a message that says so. Negative: the host's system settings,
    // Config/System.ini, section "Database", key "LockTimeout" in seconds;
    // kDefaultLockTimeoutMs when that is not set or not a number.
    int busyTimeoutMs = -1;
};
inline constexpr int kDefaultLockTimeoutMs = 5000;

// Opens MainAppCon (closing a previous one), loads the descriptors and resets
// the records and the withdrawn products (and whatever a test arranged on the
// previous database). On failure nothing stays
// open and `error` says why. Called inside the host's QApplication, it also
// gives the application, once, what its windows offer screen readers and
// desktop automation beyond Qt's own (item views that report disabled rows
// and tree levels, drop-down boxes named by their label, every control's
// object name published), when the Qt running is the series the framework
// was built with.
FENNIX_API bool Open(const Settings& settings, std::string& error);
// Frees the records (their owned objects are released) and closes the database.
FENNIX_API void Close();
FENNIX_API bool IsOpen();
FENNIX_API const Settings& CurrentSettings();

// The host services the module is bound to. Info/Error go to quillet.
FENNIX_API priv::Host& Services();

// Runs a .sql file on MainAppCon, statement by statement: a statement ends
// with ';' at the end of a line; lines starting with "--" are comments. Stops
// at the first failing statement and names it in `error`. Outside whatever a
// test records or makes fail. All or nothing: in a
// transaction of its own, or, when a host transaction is already open on
// MainAppCon, inside that one (the caller then commits or rolls back).
FENNIX_API bool ApplySqlScript(const std::string& path, std::string& error);

// Extra named connections (tools, tests, a second workstation): same URL forms
// and options as MainAppCon. ExecADOQueryMsg and the DB*Trans operations of
// Services() work on any open connection by its name.
FENNIX_API bool OpenConnection(const std::string& connectionName, const std::string& databaseUrl,
                               std::string& error);
FENNIX_API void CloseConnection(const std::string& connectionName);
// A database URL as it may be shown or logged: any password replaced by "***".
FENNIX_API std::string UrlForDisplay(const std::string& url);
// Runs one statement on a named connection, outside whatever a test records or
// makes fail. With `rows` the result set is read into it.
FENNIX_API bool RunStatement(const std::string& connectionName, const std::string& sql,
                             priv::QueryResult* rows, std::string& error);

// Bulk loading, for moving many rows at once (an office's tables copied to
// the server the workstations come to share): rows appended to `table`'s
// `columns` with PostgreSQL's COPY ... FROM STDIN, far cheaper for the server
// than INSERT statements. PostgreSQL connections only, and only inside the
// host transaction open on the connection (DBBeginTrans): anything else is
// refused before a row is read, and the caller writes INSERT statements
// instead. `next` gives one row per call, a value per column in order (Text
// or Null), and answers false after the last row; the rows go to the server
// a block of `rowsPerBlock` at a time, and `progress` (may be empty) hears
// after each block how many rows have gone so far. Every value goes as its
// text, for the column's type to read as it reads a quoted literal: a value
// its column cannot hold is refused by the server, whose own text `error`
// receives (naming the table, line and column). A failure of any kind leaves
// the transaction failed, as a failed statement does: the caller rolls back
// (a commit would not keep anything of it). Like RunStatement, outside
// whatever a test records or makes fail.
class FENNIX_API CopyRow {
public:
    virtual ~CopyRow() = default;
    virtual void Text(std::string_view value) = 0; // the next column's value
    virtual void Null() = 0;                       // the next column is NULL
};
using CopyRowSource = std::function<bool(CopyRow& row)>;
using CopyProgress = std::function<void(std::size_t rowsSent)>;
FENNIX_API bool CopyRows(const std::string& connectionName, const std::string& table,
                         const std::vector<std::string>& columns, const CopyRowSource& next,
                         std::size_t rowsPerBlock, const CopyProgress& progress, std::string& error);

// --- Message boxes ------------------------------------------------------------
// Interactive, with a QApplication, a message is shown in a real QMessageBox
// ("提示", "错误", "确认") and the user's button is the answer. Otherwise
// (the default, for hosts without a desktop) no box appears and every
// question is answered yes/OK. A shown box belongs to the window the user
// works in (the running modal dialog, else the active window), the
// application window only when there is none: it is centred on that window,
// and the keyboard returns there. Catalogue texts (104001 to 104030) mark
// argument places with "%s"; the arguments, joined by the character of
// code 1, fill them in order (missing ones leave the place empty, surplus
// ones are dropped). An unknown number gives a text that names the number.
FENNIX_API void SetInteractive(bool interactive); // default false
// The catalogue text of a number, placeholders unfilled; empty when unknown.
FENNIX_API std::string CatalogueText(int number);

// --- Database failures ---------------------------------------------------------
// Called with the database's own text of every statement the database
// refused (a damaged file, a lost server, a lock wait that ran out), on any
// connection, after the host's log has it; simulated failures are not
// reported. The host application shows it. Open keeps it; empty: none.
FENNIX_API void SetDatabaseFailureHandler(std::function<void(const std::string& text)> handler);

// --- Applications -------------------------------------------------------------
// Products passed to SetSubAppPerms(product, true, ...), in call order (the
// substitute host only records them; a call with false is ignored).
FENNIX_API std::vector<std::string> WithdrawnProducts();
// The main frame first (when there is one), then the sub-applications in file order.
FENNIX_API std::vector<priv::SubAppDescriptor*> AllDescriptors();

// --- Windows and the main-frame channel (handles are QWidget* as void*) -------
FENNIX_API void SetAppHandle(void* window);
FENNIX_API void SetMainFrame(void* window);
// FindWindowByClass(className) answers this window; nullptr unregisters.
FENNIX_API void RegisterWindowClass(const std::string& className, void* window);
using MessageHandler = std::function<void(void* target, unsigned message, intptr_t wParam, intptr_t lParam)>;
using CopyDataHandler =
    std::function<void(void* target, void* sender, uintptr_t kind, const std::vector<char>& bytes)>;
// Messages and copy-data for the main frame (or a registered class window)
// go to these handlers; empty handlers restore the default delivery.
FENNIX_API void SetMainFrameHandlers(MessageHandler onMessage, CopyDataHandler onCopyData);
using HostFunction = std::function<bool(void* owner, char** buffer)>;
// ExecuteFunc runs the function registered under the code; an empty function
// unregisters. Unknown codes answer false.
FENNIX_API void RegisterFunction(const std::string& functionCode, HostFunction function);
FENNIX_API void SetCurrentFunction(const std::string& functionCode);
FENNIX_API void SetCurrentSubApp(const std::string& subAppCode);
FENNIX_API void SetCurrentParentForm(void* form);
FENNIX_API void SetMainFrameParentForm(void* form);
// Forgets every window, handler, function, current code and parent form set
// above, and any clock or keyboard state fixed for a test; message boxes stop
// being shown (SetInteractive(false)). (Open keeps all of these: the host
// application sets them once.)
FENNIX_API void ResetHostContext();

} // namespace fennix
