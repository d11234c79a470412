#!/bin/sh
# Writes the template of the programs' messages, every _("...") and N_("...") of programs/
# but the page's, to OUT: the one way it is made, for the build's target and for the test that
# checks the template in the tree is current.
# usage: make_pot.sh SOURCE_DIR OUT
set -eu
cd "$1"
find programs -path programs/web -prune -o \( -name '*.cpp' -o -name '*.h' \) -print |
    LC_ALL=C sort |
    xgettext --files-from=- --output="$2" --language=C++ --from-code=UTF-8 \
        --keyword=_ --keyword=N_ --add-comments=TRANSLATORS: --add-location=file --sort-by-file \
        --package-name=taviro --msgid-bugs-address=dev@taviro.invalid
