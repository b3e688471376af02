#include "shell/policies/context_menu_items.hpp"

#include <limits>

namespace cantora::menu {

std::vector<bool> keptItems(std::span<const MenuItem> items) {
    std::vector<bool> kept(items.size(), false);
    bool keptBefore = false; // an entry has been kept earlier in the menu
    // The first separator since the last kept entry; a sentinel rather than std::optional, which GCC 12
    // misreads as maybe uninitialised in optimised builds.
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    std::size_t separator = none;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i] == MenuItem::Separator) {
            if (keptBefore && separator == none)
                separator = i;
            continue;
        }
        if (items[i] == MenuItem::Other)
            continue;
        if (separator != none)
            kept[separator] = true;
        separator = none;
        kept[i] = true;
        keptBefore = true;
    }
    return kept;
}

std::string_view itemName(MenuItem item) noexcept {
    switch (item) {
    case MenuItem::Cut:
        return "Cut";
    case MenuItem::Copy:
        return "Copy";
    case MenuItem::Paste:
        return "Paste";
    case MenuItem::PasteAsPlainText:
        return "PasteAsPlainText";
    case MenuItem::Delete:
        return "Delete";
    case MenuItem::SelectAll:
        return "SelectAll";
    case MenuItem::SpellingGuess:
        return "SpellingGuess";
    case MenuItem::NoGuessesFound:
        return "NoGuessesFound";
    case MenuItem::IgnoreSpelling:
        return "IgnoreSpelling";
    case MenuItem::LearnSpelling:
        return "LearnSpelling";
    case MenuItem::IgnoreGrammar:
        return "IgnoreGrammar";
    case MenuItem::InputMethods:
        return "InputMethods";
    case MenuItem::Unicode:
        return "Unicode";
    case MenuItem::InsertEmoji:
        return "InsertEmoji";
    case MenuItem::Separator:
        return "-";
    case MenuItem::Other:
        return "Other";
    }
    return "Other";
}

} // namespace cantora::menu
