// The one seam through which the kit, the editor and the preset code talk to the user: pop-up
// menus, text fields being edited, message boxes, confirmations, file choosers and name prompts.
//
// In a host the seam shows JUCE's own windows (hostSeam). Where no X display can be opened (a
// headless host, a render server) nothing is shown: the request goes to the log and the default
// answer is taken (menus and text edits: nothing chosen, nothing typed; OK/Cancel: Cancel; files
// and names: none). Tests install a ScriptedSeam (tests/support) that answers from a script and
// records what was asked.
//
// Everything here runs on the GUI thread, and nothing waits for the user: every request returns
// at once and its answer reaches its continuation later, from the GUI thread's idle (a scripted or
// default answer may come before the request returns). A message box has no answer. Each menu
// and dialog belongs to the frame it is shown for (its owner, null for none): dismissAll(owner)
// takes the owner's menus and dialogs down at once without answering them, and the frame does it
// as it goes. While a menu or dialog of its own is up, an owner takes no keys (hasDialog), and
// while a dialog is, no clicks (a menu is JUCE's, which holds the clicks itself while it is up);
// nothing else is held by them.
#pragma once

#include "platform/vstgui/KitTypes.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CFrame;
class COptionMenu;
class CTextEdit;

namespace kit {

enum class DialogIcon { none, info, warning, question };

/// A prompt for one line of text (a name) with two buttons.
struct TextPrompt {
    DialogIcon icon = DialogIcon::question;
    std::string title;
    std::string message;
    std::string label;       ///< the text field's label
    std::string initialText; ///< what the field holds at first
    std::string okText = "OK";
    std::string cancelText = "Cancel";
};

/// A file chooser; `patterns` are wildcards separated by ';' ("*.xqb"), empty for all files.
struct FileRequest {
    std::string title;
    std::string initialPath; ///< a folder, or a file to propose
    std::string patterns;
};

/// Answers a shown pop-up menu: the menu holding the chosen entry and the entry's index
/// (separators counted), or a null menu when the menu was closed without a choice. Called at most
/// once; never for a menu its owner dismissed.
using MenuDone = std::function<void(COptionMenu* holder, long index)>;
/// Answers a text field being edited: the text it holds when the editing ends.
using TextDone = std::function<void(const std::string& text)>;
/// Answers an OK/Cancel question: true for the first button (OK, Yes), false for the second or
/// when the box is closed.
using ChoiceDone = std::function<void(bool ok)>;
/// Answers a file chooser (the chosen path) or a name prompt (the text typed); none when cancelled.
using PathDone = std::function<void(std::optional<std::string> path)>;
using PromptDone = std::function<void(std::optional<std::string> text)>;

class GuiSeam {
public:
    virtual ~GuiSeam() = default;

    /// Pops up `menu` (with its sub-menus) next to `area`, in the frame's coordinates; the frame
    /// owns it.
    virtual void popupMenu(CFrame* frame, COptionMenu& menu, const CRect& area, MenuDone done) = 0;
    /// Lets the user edit `edit`'s text in place over `area` (frame coordinates); `done` gets
    /// the text when the user confirms, leaves the field, or cancels (then the old text).
    virtual void beginTextEdit(CFrame* frame, CTextEdit& edit, const CRect& area, TextDone done) = 0;
    /// Ends an edit begun by beginTextEdit without answering it (the field went away or lost the
    /// focus to the program).
    virtual void endTextEdit(CTextEdit& edit) = 0;

    /// A notice with an OK button; nothing answers it.
    virtual void showMessage(CFrame* owner, DialogIcon icon, const std::string& title,
                             const std::string& message) = 0;
    virtual void askOkCancel(CFrame* owner, DialogIcon icon, const std::string& title,
                             const std::string& message, const std::string& okText,
                             const std::string& cancelText, ChoiceDone done) = 0;
    virtual void chooseFileToOpen(CFrame* owner, const FileRequest& request, PathDone done) = 0;
    virtual void chooseFileToSave(CFrame* owner, const FileRequest& request, PathDone done) = 0;
    virtual void promptText(CFrame* owner, const TextPrompt& prompt, PromptDone done) = 0;

    /// Takes down every menu and dialog `owner` has up, at once, answering none of them.
    virtual void dismissAll(const CFrame* owner) { (void)owner; }
    /// Whether a menu or dialog of `owner` is up; with `withMenus` false, whether a dialog is.
    virtual bool hasDialog(const CFrame* owner, bool withMenus = true) const {
        (void)owner;
        (void)withMenus;
        return false;
    }
};

/// The seam in use: the one installed by setGuiSeam, else hostSeam().
GuiSeam& guiSeam();
/// Installs `seam` (not owned); null goes back to hostSeam().
void setGuiSeam(GuiSeam* seam);
/// JUCE's windows, or the log and the default answers when no display can be opened.
GuiSeam& hostSeam();
/// dismissAll(owner) on the seam in use and on the host seam (a seam installed later does not
/// leave JUCE's windows up); the frame calls it as it goes.
void dismissDialogsOf(const CFrame* owner);
/// Whether the seam in use or the host seam has a menu or dialog of `owner` up (with `withMenus`
/// false: a dialog).
bool hasDialogOf(const CFrame* owner, bool withMenus = true);

/// Installs a seam for the lifetime of a scope.
class ScopedGuiSeam {
public:
    explicit ScopedGuiSeam(GuiSeam& seam) { setGuiSeam(&seam); }
    ~ScopedGuiSeam() { setGuiSeam(nullptr); }
    ScopedGuiSeam(const ScopedGuiSeam&) = delete;
    ScopedGuiSeam& operator=(const ScopedGuiSeam&) = delete;
};

} // namespace kit
