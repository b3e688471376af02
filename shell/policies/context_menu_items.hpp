#pragma once

#include <span>
#include <string_view>
#include <vector>

// Which entries of the web view's context menu the app keeps: only those that edit or copy text.
// Navigation (Back, Forward, Stop, Reload), Inspect and the entries that open or download links,
// images and media make no sense in a one-page app, and Reload would throw away unsaved work.
namespace cantora::menu {

enum class MenuItem {
    Cut,
    Copy,
    Paste,
    PasteAsPlainText,
    Delete,
    SelectAll,
    SpellingGuess,
    NoGuessesFound,
    IgnoreSpelling,
    LearnSpelling,
    IgnoreGrammar,
    InputMethods,
    Unicode,
    InsertEmoji,
    Separator,
    Other, // everything else the web view offers
};

// For each entry, whether it stays. Separators stay only between two kept entries, one per gap.
std::vector<bool> keptItems(std::span<const MenuItem> items);

// The entry's name as written in logs ("Cut", "SelectAll", "-" for a separator).
std::string_view itemName(MenuItem item) noexcept;

} // namespace cantora::menu
