/*
 * Answers the preset library's file and OK/Cancel questions from a list of scripted answers, and
 * turns the first question without an answer into a seam dialog that does not block.
 * runWithAnswers installs a SeamPresetDialogs holding the answers so far, runs the call and puts
 * the previous dialogs back. If a question went unanswered, it asks that question through
 * kit::guiSeam. A "yes" from the user appends one answer and runs the whole call again. Answers
 * are used up in order, so a rerun must ask the same questions in the same order to reach the new
 * one.
 */
#include "editor/SeamPresetDialogs.h"

#include "platform/vstgui/GuiSeam.h"

#include <memory>
#include <utility>

// The constructing thread becomes the owner; only calls from it are answered or shown.
SeamPresetDialogs::SeamPresetDialogs(CFrame* owner, std::vector<Answer> answers)
    : owner(std::this_thread::get_id()), ownerFrame(owner), answers(std::move(answers)) {}

// Matching is by position and kind only: answers[next] is taken when its kind equals the
// question's, and titles and files are not compared. With answers {open}, an open question
// followed by an okCancel gives the open its file and leaves the okCancel pending with null
// returned, which callers report as cancel.
const SeamPresetDialogs::Answer* SeamPresetDialogs::answerOr(const Question& question) {
    if (next < answers.size() && answers[next].kind == question.kind) {
        return &answers[next++];
    }
    // Only the first unanswered question is kept; the rerun after it is answered reaches any later
    // ones again.
    if (!pending) {
        pending = question;
    }
    return nullptr;
}

bool SeamPresetDialogs::browseForFileToOpen(const juce::String& title, const juce::File& initial,
                                            const juce::String& patterns, juce::File& chosen) {
    // Off the owner thread the question is neither answered nor recorded as pending; it just
    // cancels.
    if (!onOwnerThread()) {
        return false;
    }
    const Answer* answer = answerOr({Kind::open, title, {}, {}, {}, initial, patterns});
    // On cancel `chosen` is left untouched.
    if (answer) {
        chosen = answer->file;
    }
    return answer != nullptr;
}

bool SeamPresetDialogs::browseForFileToSave(const juce::String& title, const juce::File& initial,
                                            const juce::String& patterns, juce::File& chosen) {
    if (!onOwnerThread()) {
        return false;
    }
    const Answer* answer = answerOr({Kind::save, title, {}, {}, {}, initial, patterns});
    if (answer) {
        chosen = answer->file;
    }
    return answer != nullptr;
}

bool SeamPresetDialogs::showOkCancelBox(const juce::String& title, const juce::String& message,
                                        const juce::String& okText, const juce::String& cancelText) {
    // An OK answer carries no file; its presence alone means OK.
    return onOwnerThread() &&
           answerOr({Kind::okCancel, title, message, okText, cancelText, {}, {}}) != nullptr;
}

void SeamPresetDialogs::showMessageBox(const juce::String& title, const juce::String& message) {
    // Notices show at once with a warning icon and never use up an answer.
    if (onOwnerThread()) {
        kit::guiSeam().showMessage(ownerFrame, kit::DialogIcon::warning, title.toStdString(),
                                   message.toStdString());
    }
}

// installIfNone leaves dialogs that are already installed in place, and `installed` records
// whether these went in, so the destructor removes only what this object added.
ScopedSeamPresetDialogs::ScopedSeamPresetDialogs(CFrame* owner)
    : dialogs(std::make_shared<SeamPresetDialogs>(owner)), installed(PresetDialogs::installIfNone(dialogs)) {}

ScopedSeamPresetDialogs::~ScopedSeamPresetDialogs() {
    if (installed) {
        PresetDialogs::uninstall(dialogs.get());
    }
}

namespace {

using Answer = SeamPresetDialogs::Answer;
using Kind = SeamPresetDialogs::Kind;

// `call` is shared so that every rerun, started from a dialog's callback, runs the same function;
// `answers` is taken by value so each run owns its list.
void runWithAnswers(CFrame* owner, std::shared_ptr<const std::function<void()>> call,
                    std::vector<Answer> answers) {
    const auto dialogs = std::make_shared<SeamPresetDialogs>(owner, answers);
    {
        // The scripted dialogs are installed only while the call runs; the previous ones go back
        // right after it.
        std::shared_ptr<PresetDialogs> previous = PresetDialogs::install(dialogs);
        (*call)();
        PresetDialogs::install(std::move(previous));
    }
    // No pending question means the call ran through on the answers it had, so nothing more is
    // asked.
    if (!dialogs->unanswered()) {
        return;
    }
    // The question is copied out because `dialogs` is released when this function returns, while
    // the callbacks outlive it.
    const SeamPresetDialogs::Question question = *dialogs->unanswered();
    // The call again, from the start, with one answer more.
    auto answered = [owner, call, answers = std::move(answers),
                     kind = question.kind](juce::File file) mutable {
        // The new answer goes at the end, matching the question's position in the rerun: with
        // {open} given and a save pending, picking a file reruns with {open, save}.
        answers.push_back({kind, std::move(file)});
        runWithAnswers(owner, call, std::move(answers));
    };
    // Only OK answers and reruns; Cancel ends the chain.
    if (question.kind == Kind::okCancel) {
        kit::guiSeam().askOkCancel(owner, kit::DialogIcon::warning, question.title.toStdString(),
                                   question.message.toStdString(), question.okText.toStdString(),
                                   question.cancelText.toStdString(), [answered](bool ok) mutable {
                                       if (ok) {
                                           answered({});
                                       }
                                   });
        return;
    }
    kit::FileRequest request;
    request.title = question.title.toStdString();
    request.initialPath = question.initial.getFullPathName().toStdString();
    request.patterns = question.patterns.toStdString();
    // A missing path, from a dismissed chooser, ends the chain without a rerun.
    auto chosen = [answered](std::optional<std::string> path) mutable {
        // Only a full path names a file the user chose.
        if (path && juce::File::isAbsolutePath(juce::String::fromUTF8(path->c_str()))) {
            answered(juce::File(juce::String::fromUTF8(path->c_str())));
        }
    };
    // Any kind other than save is open here, since okCancel returned above.
    if (question.kind == Kind::save) {
        kit::guiSeam().chooseFileToSave(owner, request, chosen);
    } else {
        kit::guiSeam().chooseFileToOpen(owner, request, chosen);
    }
}

} // namespace

// The first run has no answers, so it takes cancel at its first question.
void askingLibrary(CFrame* owner, std::function<void()> call) {
    runWithAnswers(owner, std::make_shared<const std::function<void()>>(std::move(call)), {});
}
