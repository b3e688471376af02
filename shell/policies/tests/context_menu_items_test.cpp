#include "shell/policies/context_menu_items.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cantora::menu::MenuItem;
using enum cantora::menu::MenuItem;

// The kept entries by name, separators as "-".
std::string kept(const std::vector<MenuItem>& items) {
    const auto keep = cantora::menu::keptItems(items);
    std::string names;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (keep[i])
            names += std::string(names.empty() ? "" : " ") + std::string(cantora::menu::itemName(items[i]));
    }
    return names;
}

TEST(ContextMenuItems, KeepsEditingEntriesAndDropsNavigation) {
    const std::pair<std::vector<MenuItem>, std::string> cases[] = {
        // The page background: Back, Forward, Reload (all Other) and Inspect go; nothing is left.
        {{Other, Other, Other, Separator, Other}, ""},
        // A text field: the editing entries stay, with one separator between their groups.
        {{Cut, Copy, Paste, Delete, Separator, SelectAll, Separator, InputMethods, Unicode, InsertEmoji},
         "Cut Copy Paste Delete - SelectAll - InputMethods Unicode InsertEmoji"},
        // Selected text on the page: Copy stays, navigation and Inspect around it go with their separators.
        {{Copy, Separator, Other, Other, Separator, Other}, "Copy"},
        {{Other, Separator, Copy, Separator, Separator, Other, Separator, SelectAll}, "Copy - SelectAll"},
        // A misspelt word: the guesses and spelling entries stay.
        {{SpellingGuess, SpellingGuess, Separator, IgnoreSpelling, LearnSpelling, Separator, Cut, Copy,
          Paste},
         "SpellingGuess SpellingGuess - IgnoreSpelling LearnSpelling - Cut Copy Paste"},
        {{NoGuessesFound, IgnoreGrammar, PasteAsPlainText}, "NoGuessesFound IgnoreGrammar PasteAsPlainText"},
        {{}, ""},
        {{Separator, Separator}, ""},
    };
    for (const auto& [items, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(kept(items), expected);
    }
}

} // namespace
