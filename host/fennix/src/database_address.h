// Where a database lives: the URLs the host accepts ("sqlite:PATH",
// "postgresql://user:password@host:port/db?key=value"), taken apart for Qt SQL.
#pragma once

#include <QString>
#include <QStringList>

#include <string>

namespace fennix::detail {

struct DatabaseAddress {
    QString driver; // QSQLITE or QPSQL
    QString databaseName;
    QString host;
    int port = -1;
    QString user;
    QString password;
    QStringList options; // libpq connection options, "key=value"
};

// A relative SQLite path is taken from `appDir` when it is not empty. Errors
// name the address without its password.
bool ParseDatabaseUrl(const std::string& givenUrl, const std::string& appDir, DatabaseAddress& address,
                      std::string& error);

} // namespace fennix::detail
