/*
 * Looks up shown texts in one shared table that is filled from a JSON file. Lookups go through
 * ready(), which loads the default file the first time unless a table was loaded already. Load
 * builds a complete new table before replacing the shared one, and carries the chosen language
 * over where it can. Two free helpers for upper case and text replacement work without the table.
 */
#include "engine/loc/loc.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace {

struct Table {
    bool loaded = false;
    std::vector<std::string> languages;
    // term -> language -> text
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> terms;
    // Term names as the JSON iteration yields them, since the hash map has no stable order to list
    // them in.
    std::vector<std::string> order;
    std::string language = "en";
};

Table& T() {
    static Table t;
    return t;
}

Table& ready() {
    Table& t = T();
    if (!t.loaded) {
        t.loaded = true;  // a failed default load is reported once, not on every lookup
        // Load works on T() directly; calling ready() there would be circular. If it fails, the
        // empty table stays and lookups return the term itself.
        Loc::Load(Loc::DefaultFile());
    }
    return t;
}

}  // namespace

std::string Loc::DefaultFile() { return Application::contentPath + "/terms/terms.json"; }

bool Loc::Load(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        Log::Error("loc: cannot read the term table " + file);
        return false;
    }
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        Log::Error("loc: " + file + " is not valid JSON: " + e.what());
        return false;
    }
    // Filled on the side, so that a return on a bad term further down leaves the current table
    // untouched.
    Table fresh;
    if (!j.is_object() || !j.contains("terms") || !j["terms"].is_object()) {
        Log::Error("loc: " + file + " has no \"terms\" object");
        return false;
    }
    if (j.contains("languages") && j["languages"].is_array())
        for (auto& l : j["languages"])
            if (l.is_string()) fresh.languages.push_back(l.get<std::string>());
    if (fresh.languages.empty()) fresh.languages.push_back("en");
    for (auto it = j["terms"].begin(); it != j["terms"].end(); ++it) {
        if (!it.value().is_object()) {
            Log::Error("loc: " + file + ": term \"" + it.key() + "\" is not an object of texts by language");
            return false;
        }
        auto& texts = fresh.terms[it.key()];
        fresh.order.push_back(it.key());
        for (auto t = it.value().begin(); t != it.value().end(); ++t) {
            if (!t.value().is_string()) {
                Log::Error("loc: " + file + ": term \"" + it.key() + "\", language \"" + t.key() + "\" is not a text");
                return false;
            }
            texts[t.key()] = t.value().get<std::string>();
        }
    }
    Table& t = T();
    std::string lang = t.language;
    t = std::move(fresh);
    // The moved-in table has `loaded` false; without this the next lookup would load the default
    // file over it.
    t.loaded = true;
    // The language survives only if the new table lists it: with "fr" chosen and a file listing
    // "en" and "de", it becomes "en".
    t.language = "en";
    for (auto& l : t.languages)
        if (l == lang) t.language = lang;
    return true;
}

std::string Loc::Get(const std::string& term) {
    Table& t = ready();
    auto it = t.terms.find(term);
    if (it == t.terms.end()) {
        Log::Once("loc: missing term \"" + term + "\"");
        return term;
    }
    // Tries the current language, then English, then the term itself, so the caller gets something
    // to show even for a half-translated entry.
    auto tx = it->second.find(t.language);
    if (tx != it->second.end()) return tx->second;
    Log::Once("loc: term \"" + term + "\" has no \"" + t.language + "\" text");
    tx = it->second.find("en");
    if (tx != it->second.end()) return tx->second;
    return term;
}

bool Loc::Has(const std::string& term) { return ready().terms.count(term) != 0; }

bool Loc::SetLanguage(const std::string& code) {
    Table& t = ready();
    for (auto& l : t.languages)
        if (l == code) {
            t.language = code;
            return true;
        }
    return false;
}

const std::string& Loc::language() { return ready().language; }
std::vector<std::string> Loc::languages() { return ready().languages; }
std::vector<std::string> Loc::terms() { return ready().order; }

std::string Loc::MatchLocale(const std::string& locale) {
    std::string code;
    // Cuts at the first separator and lowers ASCII letters: "pt-BR" becomes "pt". The table's
    // codes are compared as written, so they must be lower case to match.
    for (char c : locale) {
        if (c == '_' || c == '.' || c == '-' || c == '@') break;
        code += (char)((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
    }
    for (auto& l : ready().languages)
        if (l == code) return l;
    return "";
}

// Also clears `loaded`, which makes the next lookup read the default file again.
void Loc::Reset() { T() = Table{}; }

std::string ToUpperText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = (unsigned char)text[i];
        if (c >= 'a' && c <= 'z') {
            out += (char)(c - 'a' + 'A');
        } else if (c == 0xC3 && i + 1 < text.size()) {
            // U+00E0..U+00FE (except U+00F7, the division sign) have capitals 0x20 below.
            unsigned char d = (unsigned char)text[i + 1];
            // The lead byte C3 stays and the second byte drops by 0x20: é is C3 A9 and becomes C3
            // 89. ß (C3 9F) and ÿ (C3 BF) lie outside the range and stay as they are.
            if (d >= 0xA0 && d <= 0xBE && d != 0xB7) d = (unsigned char)(d - 0x20);
            out += (char)c;
            out += (char)d;
            ++i;
        } else if (c == 0xC5 && i + 1 < text.size() && (unsigned char)text[i + 1] == 0x93) {
            out += "\xC5\x92";  // œ -> Œ
            ++i;
        } else {
            out += (char)c;
        }
    }
    return out;
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
    // An empty search text matches at every position, so the loop below would not end.
    if (what.empty()) return text;
    // The search goes on after the inserted text, so replacing "a" with "aa" in "aa" gives "aaaa"
    // and stops.
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + with.size()))
        text.replace(p, what.size(), with);
    return text;
}
