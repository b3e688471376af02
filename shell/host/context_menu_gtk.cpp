#include "shell/host/context_menu_gtk.hpp"

#include <string>
#include <vector>

#include "shell/host/test_hooks_gtk.hpp"
#include "shell/policies/context_menu_items.hpp"

namespace cantora::shell {
namespace {

menu::MenuItem menuItemOf(WebKitContextMenuItem* item) {
    using menu::MenuItem;
    if (webkit_context_menu_item_is_separator(item))
        return MenuItem::Separator;
    switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
        return MenuItem::Cut;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
        return MenuItem::Copy;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
        return MenuItem::Paste;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
        return MenuItem::PasteAsPlainText;
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
        return MenuItem::Delete;
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
        return MenuItem::SelectAll;
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
        return MenuItem::SpellingGuess;
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
        return MenuItem::NoGuessesFound;
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
        return MenuItem::IgnoreSpelling;
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
        return MenuItem::LearnSpelling;
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
        return MenuItem::IgnoreGrammar;
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
        return MenuItem::InputMethods;
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
        return MenuItem::Unicode;
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
        return MenuItem::InsertEmoji;
    default:
        return MenuItem::Other;
    }
}

// The same in every build: test builds only also log what was offered and what stayed.
gboolean onContextMenu(WebKitWebView*, WebKitContextMenu* contextMenu, WebKitHitTestResult*, gpointer) {
    std::vector<WebKitContextMenuItem*> entries;
    std::vector<menu::MenuItem> items;
    for (GList* node = webkit_context_menu_get_items(contextMenu); node != nullptr; node = node->next) {
        entries.push_back(static_cast<WebKitContextMenuItem*>(node->data));
        items.push_back(menuItemOf(entries.back()));
    }
    const std::vector<bool> kept = menu::keptItems(items);
    const std::string offered = hooks::describeMenu(entries);
    std::string names;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (kept[i])
            names.append(" ").append(menu::itemName(items[i]));
        else
            webkit_context_menu_remove(contextMenu, entries[i]);
    }
    hooks::noteContextMenu(offered, names);
    return names.empty() ? TRUE : FALSE;
}

} // namespace

void trimContextMenu(WebKitWebView* view) {
    g_signal_connect(view, "context-menu", G_CALLBACK(onContextMenu), nullptr);
}

} // namespace cantora::shell
