#!/usr/bin/env bash
# The host's command line as people and scripts use it: init, call, passwd.
# Usage: privhost_cli.sh PRIVHOST
set -u
PRIVHOST=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
source "$(dirname "$0")/../lib/check.sh"

run() { "$PRIVHOST" --db "sqlite:$WORK/t.db" --app-dir "$WORK/app" "$@" 2>"$WORK/stderr"; }

run init --admin-password x >/dev/null
check "init exit status" 0 $?
tables=$(sqlite3 "$WORK/t.db" "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name IN ('QX_CZY','QX_CZYRROLE','QX_ROLES','QX_ROLEPRMS','QX_PRMSMAP','QX_CZYQY','QX_CZYZXT','XT_BMXX','XT_QYXX')")
check "init creates the nine tables" 9 "$tables"
check "init creates the built-in posts" "0,AUDITOR,BUSINESS,SYSTEM" "$(sqlite3 "$WORK/t.db" "SELECT group_concat(JS_DM) FROM (SELECT JS_DM FROM QX_ROLES ORDER BY JS_DM)")"
check "init creates admin as super administrator" "0|Y" "$(sqlite3 "$WORK/t.db" "SELECT CZY_LB || '|' || YXBZ FROM QX_CZY WHERE CZY_DM='admin'")"

before=$(sqlite3 "$WORK/t.db" "SELECT PWD FROM QX_CZY WHERE CZY_DM='admin'")
out=$(run init --admin-password other)
check "init on an existing database exits 0" 0 $?
check "init on an existing database changes nothing" "$before" "$(sqlite3 "$WORK/t.db" "SELECT PWD FROM QX_CZY WHERE CZY_DM='admin'")"
check "init on an existing database says so" "数据库已初始化，未作任何更改: sqlite:$WORK/t.db" "$out"

# A database made before codes were found whatever their case, and before
# company nodes were found by company, gains the indexes that serve those
# lookups, and keeps its rows.
# A database made while company nodes were found through an index of every
# node type has that index replaced.
sqlite3 "$WORK/t.db" "DROP INDEX QX_CZY_UPPER_CZY_DM; DROP INDEX XT_BMXX_UPPER_BM_DM; DROP INDEX QX_PRMSMAP_COMPANY_KZDM;
  CREATE INDEX QX_PRMSMAP_TYPE_KZDM ON QX_PRMSMAP (PRMS_TYPE, KZDM, PRMS_DM);"
out=$(run init --admin-password other)
check "init adds missing indexes and exits 0" 0 $?
check "init says it added indexes" "数据库已初始化，已补建索引: sqlite:$WORK/t.db" "$out"
check "the indexes are back" 3 "$(sqlite3 "$WORK/t.db" "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name IN ('QX_CZY_UPPER_CZY_DM','XT_BMXX_UPPER_BM_DM','QX_PRMSMAP_COMPANY_KZDM')")"
check "the index it replaces is gone" 0 "$(sqlite3 "$WORK/t.db" "SELECT COUNT(*) FROM sqlite_master WHERE name='QX_PRMSMAP_TYPE_KZDM'")"
check "the rows stay" "$before" "$(sqlite3 "$WORK/t.db" "SELECT PWD FROM QX_CZY WHERE CZY_DM='admin'")"

check "empty product list" "FilterUserAuthrz 1 a=1" "$(run call FilterUserAuthrz 'a=1')"
out=$(run call LoadLoginForm 'pamCZY_DM=admin;pamPWD=x' LoadLoginForm 'pamCZY_DM=admin;pamPWD=y')
status=$?
check "silent sign-in and a wrong password" $'LoadLoginForm 1 CZY_DM=admin;CZY_LB=0\nLoadLoginForm 0 pamCZY_DM=admin;pamPWD=y' "$out"
check "a false answer exits 1" 1 $status
check "line breaks and backslashes stay on one line" 'FilterUserAuthrz 1 k=a\\b\r\nc' "$(run call FilterUserAuthrz $'k=a\\b\r\nc')"

run call LoadLoginForm '' >/dev/null
check "the login window without a display exits 2" 2 $?
for export in ShowOperatorMgrProc ShowOperatorModifyPwdProc ShowPrivilegeAssignInnerProc; do
  out=$(run call LoadLoginForm 'pamCZY_DM=admin;pamPWD=x' "$export" '')
  check "$export without a display exits 2" 2 $?
  check "$export without a display calls nothing" "" "$out"
done
# On a display the pages open free-standing and keep privhost running until
# they are closed.
if command -v xvfb-run >/dev/null 2>&1; then
  out=$(QT_QPA_PLATFORM=xcb xvfb-run -a timeout 8 "$PRIVHOST" --db "sqlite:$WORK/t.db" --app-dir "$WORK/app" \
    call LoadLoginForm 'pamCZY_DM=admin;pamPWD=x' InitGlobalUserInfo 'CZY_DM=admin' \
    ShowOperatorModifyPwdProc 'ModalFormMsg=a=b' 2>"$WORK/stderr")
  check "an open page keeps privhost running" 124 $?
  check "a window export prints its buffer" "ShowOperatorModifyPwdProc - ModalFormMsg=a=b" "$(printf '%s\n' "$out" | tail -n 1)"
fi
run call NoSuchExport 'a=1' >/dev/null
check "unknown export exits 2" 2 $?
"$PRIVHOST" --db "sqlite:$WORK/missing.db" --app-dir "$WORK/app" call FilterUserAuthrz 'a=1' >/dev/null 2>&1
check "missing database exits 2" 2 $?

# Usage errors name the option and exit 2; the options after a command are the command's own.
usage() { "$PRIVHOST" "$@" >/dev/null 2>"$WORK/stderr"; echo "$?|$(head -n 1 "$WORK/stderr")"; }
check "an unknown option" "2|privhost: unknown option --colour" "$(usage --colour init)"
check "an option without its value" "2|privhost: --db needs a value" "$(usage --app-dir "$WORK/app" --db)"
check "sign-in options are the desktop's" "2|privhost: --code and --password are options of the desktop host, not of init" \
  "$(usage --code admin init)"
check "a password needs a code" "2|privhost: --password needs --code" "$(usage --password x)"
check "help exits 0 with the usage" "0|usage: privhost [--db URL] [--app-dir DIR] [--apps FILE] [--company QYID]" \
  "$("$PRIVHOST" --help 2>&1 >"$WORK/stdout"; echo "$?|$(head -n 1 "$WORK/stdout")")"

# A relative app dir names one folder, wherever privhost is started from.
(cd "$WORK" && "$PRIVHOST" --app-dir rel init --admin-password x >/dev/null 2>&1)
check "a relative app dir keeps its database directly under it" "yes" "$([ -f "$WORK/rel/data/privilege.db" ] && echo yes || echo no)"

run passwd admin --password 'new pw' >/dev/null
check "passwd exit status" 0 $?
check "the new password signs in" "LoadLoginForm 1 CZY_DM=admin;CZY_LB=0" "$(run call LoadLoginForm 'pamCZY_DM=admin;pamPWD=new pw')"
run passwd nobody --password p >/dev/null
check "passwd for an unknown operator exits 1" 1 $?

# Passwords that could not be typed back are refused, and nothing changes.
before=$(sqlite3 "$WORK/t.db" "SELECT PWD FROM QX_CZY WHERE CZY_DM='admin'")
run passwd admin --password '😀uro' >/dev/null
check "passwd refuses a character outside the code page" "1|$before" "$?|$(sqlite3 "$WORK/t.db" "SELECT PWD FROM QX_CZY WHERE CZY_DM='admin'")"
check "and says why" 1 "$(grep -c '代码页' "$WORK/stderr")"
run passwd admin --password "$(printf 'p%.0s' {1..112})" >/dev/null
check "passwd refuses 112 bytes" "1|$before" "$?|$(sqlite3 "$WORK/t.db" "SELECT PWD FROM QX_CZY WHERE CZY_DM='admin'")"
check "and says why" 1 "$(grep -c '密码太长' "$WORK/stderr")"
longest="$(printf '税%.0s' {1..55})p"
run passwd admin --password "$longest" >/dev/null
check "passwd takes 111 bytes" 0 $?
check "and the operator signs in with all of them" "LoadLoginForm 1 CZY_DM=admin;CZY_LB=0" "$(run call LoadLoginForm "pamCZY_DM=admin;pamPWD=$longest")"

fresh() { "$PRIVHOST" --db "sqlite:$WORK/$1.db" --app-dir "$WORK/app" "${@:2}" 2>"$WORK/stderr"; }
fresh empty init --admin-password '' >/dev/null
check "init refuses an empty password" 2 $?
check "and creates no database" no "$([ -e "$WORK/empty.db" ] && echo yes || echo no)"
fresh euro init --admin-password '😀' >/dev/null
check "init refuses a password the code page cannot hold" "2|no" "$?|$([ -e "$WORK/euro.db" ] && echo yes || echo no)"
check "a new database is its owner's alone" 600 "$(stat -c %a "$WORK/t.db")"

# A damaged database is not an unknown operator.
printf 'this is not a database, it only has the name of one' >"$WORK/damaged.db"
fresh damaged passwd admin --password x >/dev/null
check "passwd on a damaged database exits 2" 2 $?
check "and does not blame the operator code" 0 "$(grep -c 'no operator' "$WORK/stderr")"
check "but the database" 1 "$(grep -c '无法读取操作员表' "$WORK/stderr")"

printf '{ "mainFrame": ' >"$WORK/broken.json"
run --apps "$WORK/broken.json" call FilterUserAuthrz a=1 >/dev/null
check "a broken applications file exits 2" 2 $?
check "and is named as what failed" 1 "$(grep -c '应用程序文件' "$WORK/stderr")"
check "not the database" 0 "$(grep -c -i -e '数据库' -e 'database' "$WORK/stderr")"

"$PRIVHOST" --db 'postgresql://priv:s3cr3t@127.0.0.1:1/privilege?password=t0p' --app-dir "$WORK/app" \
  call FilterUserAuthrz a=1 >/dev/null 2>"$WORK/stderr"
check "an unreachable server exits 2" 2 $?
check "its address is shown without the passwords" "1|0" \
  "$(grep -c 'priv:\*\*\*@127.0.0.1:1' "$WORK/stderr")|$(grep -c -e s3cr3t -e t0p "$WORK/stderr")"

# Qt's runtime folder in the temporary directory taken by another user.
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
  chmod 755 "$WORK"
  mkdir -m 1777 "$WORK/tmp"
  nobody=$(id -u nobody)
  mkdir -m 700 "$WORK/tmp/privhost-runtime-$nobody"
  runuser -u nobody -- env -u XDG_RUNTIME_DIR TMPDIR="$WORK/tmp" "$PRIVHOST" --db "sqlite:$WORK/tmp/none.db" \
    --app-dir "$WORK/tmp/app" call FilterUserAuthrz a=1 >/dev/null 2>"$WORK/stderr"
  check "a runtime folder of another user is no crash" 2 $?
  check "the database is what is missing" 1 "$(grep -c 'database not found' "$WORK/stderr")"
  check "a private folder of its own is made" 1 "$(find "$WORK/tmp" -maxdepth 1 -name "privhost-runtime-$nobody-*" -user nobody -perm 700 | wc -l)"
else
  echo "skipped: the runtime folder of another user needs root and the user nobody"
fi

finish
