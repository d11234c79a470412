#!/usr/bin/env bash
# The manual pages format without a warning, and the menu entry passes the desktop file checks.
# usage: lint_test.sh DESKTOP_FILE MAN_PAGE...
set -euo pipefail
desktop=$1
shift
status=0
for page in "$@"; do
    warnings=$(groff -t -man -ww -z "$page" 2>&1)
    [[ -z $warnings ]] || { echo "$page: $warnings" >&2; status=1; }
done
desktop-file-validate "$desktop" || status=1
exit $status
