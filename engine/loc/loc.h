#pragma once
// Localised texts by term, from the term table content/terms/terms.json:
//   { "languages": ["en", ...], "terms": { "Generic.Level": { "en": "Level", ... }, ... } }
// English is the reference language and the fallback for a missing translation. A term
// that is not in the table reads as the term itself, with one log line the first time.
#include <string>
#include <vector>

class Loc {
public:
    // The translated text of `term` in the current language.
    static std::string Get(const std::string& term);
    static bool Has(const std::string& term);

    // Replaces the table with the one in `file`. On a bad file: one line naming the file
    // and what is wrong, the previous table stays, false.
    static bool Load(const std::string& file);
    // Application::contentPath + "/terms/terms.json"; read on first use when nothing is loaded.
    static std::string DefaultFile();

    // Unknown codes are refused (false) and the language stays as it was.
    static bool SetLanguage(const std::string& code);
    static const std::string& language();
    static std::vector<std::string> languages();
    static std::vector<std::string> terms();
    // "fr" from a locale name such as "fr_FR.UTF-8"; "" when none of our languages fits.
    static std::string MatchLocale(const std::string& locale);

    // Forgets the table and goes back to English (the next Get reloads the default file).
    static void Reset();
};

// Upper case for shown texts: ASCII and the accented Latin letters our languages use
// (UTF-8), where a byte-wise toupper would break the multi-byte letters.
std::string ToUpperText(const std::string& text);
// Replaces every occurrence of `what` in `text`.
std::string ReplaceAll(std::string text, const std::string& what, const std::string& with);
