// The programs' messages in the language the environment asks for (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG), through gettext: _("...") where a message is used, N_("...") where it
// stands in a table and is translated where it is shown. A message with no translation, or a
// build without gettext, stays in English.
#pragma once

#include <string>

#if TAVIRO_TRANSLATIONS
#include <libintl.h>
#define _(text) gettext(text)
#else
#define _(text) static_cast<const char*>(text)
#endif
#define N_(text) text

namespace taviro {

// Takes the language from the environment and the programs' catalogues from beside the
// executable: locale/ in the build tree, ../share/locale once installed. Only the messages'
// language is taken, with the terminal's character set for them: all else stays in the C locale.
void start_translation();

// A message from a translated printf format, whose translation may put the values in another
// order ("%2$s ... %1$s").
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace taviro
