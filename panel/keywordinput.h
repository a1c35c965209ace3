// Rare characters in the keyword field: "U+20000" notation turned into the character and
// characters picked from the page; text helpers, and two that edit the panel's field.
#pragma once

#include <QString>
#include <optional>

class CLeftForm;

namespace tenseki::panel {

// The character of one code-point notation, "U+" or "u+" followed by 4 to 6
// hexadecimal digits and nothing else; none for surrogates, control characters
// and values above U+10FFFF.
std::optional<char32_t> ParseCodePoint(const QString& notation);

// Every code-point notation in text replaced by its character; notations that
// name no character stay as typed (the search then reports them).
QString ExpandCodePoints(const QString& text);

// The characters of a selection fit for a keyword: white space, controls and
// ASCII left out, at most maxChars characters (a supplementary one counts as one).
QString KeywordCharacters(const QString& selection, int maxChars);

// Shows the search tab and inserts text into the keyword field at its cursor,
// focusing the field; false when the panel has no keyword field or text is empty.
bool InsertIntoKeywordField(CLeftForm* panel, const QString& text);

// Expands code-point notation in the panel's keyword field in place (nothing
// while an input-method composition is open); true when the text changed.
bool ExpandCodePointsInField(CLeftForm* panel);

}  // namespace tenseki::panel
