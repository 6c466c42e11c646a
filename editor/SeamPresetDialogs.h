// The preset library's questions (which bank file to import, where to export one, whether to
// replace a file) and its notices, asked through the GUI seam: JUCE's file choosers and boxes in a
// host, scripted answers in tests.
//
// The library asks its questions synchronously, and a host's call must never wait for the user.
// So a library call that may ask runs through askingLibrary: it runs with the answers given so far
// (none at first); the first question that has no answer takes "cancel" (the library then leaves
// everything as it was) and is asked through the seam; once the user answers, the call runs again
// from the start with that answer too. A cancelled question, or one taken down with its owner's
// window, ends it there. Notices are shown at once and answer nothing.
//
// Only the GUI thread's questions are answered or asked: one that reaches the installed dialogs
// from another thread meanwhile takes the default answer (cancel), and a notice from there shows
// nothing. Such a caller holds the dialogs for the time of its call (PresetDialogs::current), so
// that the GUI thread may remove them meanwhile.
#pragma once

#include "presets/PresetDialogs.h"

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class CFrame;

class SeamPresetDialogs final : public PresetDialogs {
public:
    enum class Kind { open, save, okCancel };
    /// A question of the library.
    struct Question {
        Kind kind = Kind::open;
        juce::String title;
        juce::String message; ///< okCancel
        juce::String okText;
        juce::String cancelText;
        juce::File initial; ///< open, save
        juce::String patterns;
    };
    /// A "yes" answer: the file chosen, or OK.
    struct Answer {
        Kind kind = Kind::open;
        juce::File file;
    };

    /// Dialogs of `owner`'s window (may be null) answering with `answers` in the order asked.
    explicit SeamPresetDialogs(CFrame* owner, std::vector<Answer> answers = {});

    bool browseForFileToOpen(const juce::String& title, const juce::File& initial,
                             const juce::String& patterns, juce::File& chosen) override;
    bool browseForFileToSave(const juce::String& title, const juce::File& initial,
                             const juce::String& patterns, juce::File& chosen) override;
    bool showOkCancelBox(const juce::String& title, const juce::String& message, const juce::String& okText,
                         const juce::String& cancelText) override;
    void showMessageBox(const juce::String& title, const juce::String& message) override;

    /// The first question asked that had no answer.
    const std::optional<Question>& unanswered() const { return pending; }

private:
    bool onOwnerThread() const { return std::this_thread::get_id() == owner; }
    /// The next answer when it is of `kind`; otherwise records `question` as unanswered.
    const Answer* answerOr(const Question& question);

    std::thread::id owner;
    CFrame* ownerFrame;
    std::vector<Answer> answers;
    std::size_t next = 0;
    std::optional<Question> pending;
};

/// Installs SeamPresetDialogs of `owner` with no answers for the lifetime of a scope, when none
/// are installed: notices show, questions take "cancel".
class ScopedSeamPresetDialogs {
public:
    explicit ScopedSeamPresetDialogs(CFrame* owner);
    ~ScopedSeamPresetDialogs();
    ScopedSeamPresetDialogs(const ScopedSeamPresetDialogs&) = delete;
    ScopedSeamPresetDialogs& operator=(const ScopedSeamPresetDialogs&) = delete;

private:
    std::shared_ptr<SeamPresetDialogs> dialogs;
    bool installed = false;
};

/// Runs `call` (GUI thread) as described above, asking its questions through the seam for
/// `owner`'s window; returns before any question is answered.
void askingLibrary(CFrame* owner, std::function<void()> call);
