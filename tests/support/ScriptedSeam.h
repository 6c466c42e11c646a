// The GUI seam of the tests: answers menus, text edits and dialogs from a script and records
// every request (installed with kit::ScopedGuiSeam).
#pragma once

#include "platform/vstgui/GuiSeam.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace kit {

/// Answers from a script, for tests. Each request takes the next answer of its kind; when none
/// is queued it takes the default answer (as without a display). The answer reaches the
/// continuation before the request returns. Every request is recorded.
class ScriptedSeam : public GuiSeam {
public:
    struct Request {
        std::string kind; ///< "menu", "text", "message", "okcancel", "open", "save", "prompt"
        std::string title;
        std::string message;
    };

    /// The next menu picks the entry at `path`: the index in the shown menu, then in each
    /// sub-menu opened on the way ({3} or {2, 0}). A path that leads nowhere dismisses it.
    void pickEntry(std::vector<long> path) { menuAnswers.push_back(std::move(path)); }
    void dismissMenu() { menuAnswers.push_back({}); }
    /// The next text edit ends at once with `text` typed.
    void typeText(std::string text) { textAnswers.push_back(std::move(text)); }
    void answerOkCancel(bool ok) { okAnswers.push_back(ok); }
    void answerFile(std::optional<std::string> path) { fileAnswers.push_back(std::move(path)); }
    void answerText(std::optional<std::string> text) { promptAnswers.push_back(std::move(text)); }

    const std::vector<Request>& requests() const { return log; }
    void clearRequests() { log.clear(); }
    /// True while a text edit waits for an answer that was not scripted.
    bool isEditingText() const { return !pendingEdits.empty(); }

    void popupMenu(CFrame* frame, COptionMenu& menu, const CRect& area, MenuDone done) override;
    void beginTextEdit(CFrame* frame, CTextEdit& edit, const CRect& area, TextDone done) override;
    void endTextEdit(CTextEdit& edit) override;
    void showMessage(CFrame* owner, DialogIcon icon, const std::string& title,
                     const std::string& message) override;
    void askOkCancel(CFrame* owner, DialogIcon icon, const std::string& title, const std::string& message,
                     const std::string& okText, const std::string& cancelText, ChoiceDone done) override;
    void chooseFileToOpen(CFrame* owner, const FileRequest& request, PathDone done) override;
    void chooseFileToSave(CFrame* owner, const FileRequest& request, PathDone done) override;
    void promptText(CFrame* owner, const TextPrompt& prompt, PromptDone done) override;

private:
    std::optional<std::string> nextFile();

    std::deque<std::vector<long>> menuAnswers;
    std::deque<std::string> textAnswers;
    std::deque<bool> okAnswers;
    std::deque<std::optional<std::string>> fileAnswers;
    std::deque<std::optional<std::string>> promptAnswers;
    std::vector<const CTextEdit*> pendingEdits;
    std::vector<Request> log;
};

} // namespace kit
