// The GUI seam in a host: JUCE's pop-up menus and text fields, and dialogs made of JUCE's
// components (alert windows, a file chooser), or the log and the default answers when no X display
// can be opened. Every menu and dialog is shown in an asynchronous form (no modal loop runs inside a
// host's call) and kept in one list by its owner until it answers or its owner dismisses it.
//
// The dialogs are windows of their own, never in JUCE's modal state: that state holds the input of
// every JUCE window of the process, the editors of other instances included. A dialog holds only
// its own editor's input (the frame takes no clicks and no keys while it is up). It is a dialog of
// the host's window that holds the editor, as the host's own dialogs are of theirs: shown over the
// editor and kept over that window by the window manager (WM_TRANSIENT_FOR), not above every window
// of the desktop. It takes the keyboard focus as it shows; a prompt's field, or a file chooser's
// name field, has it. Whatever window a dialog opens goes with it: the file chooser's prompt for a
// new folder is part of the chooser.
#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/COptionMenu.h"
#include "platform/vstgui/GuiRuntime.h"
#include "platform/vstgui/GuiSeam.h"
#include "platform/vstgui/PopupItems.h"
#include "platform/vstgui/TransientWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

using kit::DialogIcon;

juce::MessageBoxIconType toJuce(DialogIcon icon) {
    switch (icon) {
    case DialogIcon::info:
        return juce::MessageBoxIconType::InfoIcon;
    case DialogIcon::warning:
        return juce::MessageBoxIconType::WarningIcon;
    case DialogIcon::question:
        return juce::MessageBoxIconType::QuestionIcon;
    case DialogIcon::none:
        break;
    }
    return juce::MessageBoxIconType::NoIcon;
}

juce::String str(const std::string& s) {
    return juce::String::fromUTF8(s.c_str());
}

void logSkipped(const char* what, const std::string& title, const std::string& message) {
    juce::Logger::writeToLog("Fluxgrid (no display): " + juce::String(what) + " \"" + str(title) +
                             "\": " + str(message));
}

// The entries of a shown menu and its sub-menus by JUCE item id (id = index + 1). Every menu in
// the table is remembered until the pop-up answers, so that none goes away meanwhile.
struct MenuTicket {
    std::vector<std::pair<COptionMenu*, long>> items;
    std::vector<COptionMenu*> menus;

    MenuTicket() = default;
    MenuTicket(const MenuTicket&) = delete;
    MenuTicket& operator=(const MenuTicket&) = delete;
    ~MenuTicket() {
        for (COptionMenu* m : menus) {
            m->forget();
        }
    }
};

} // namespace

juce::PopupMenu::Item kit::popupItemOf(const CMenuItem& entry) {
    juce::PopupMenu::Item item(str(entry.getShownTitle()));
    item.isEnabled = entry.isEnabled();
    item.isTicked = entry.isChecked();
    if (entry.isInUse()) { // greyed as a disabled entry is drawn, yet it can be chosen
        item.colour = juce::LookAndFeel::getDefaultLookAndFeel()
                          .findColour(juce::PopupMenu::textColourId)
                          .withMultipliedAlpha(0.5f);
    }
    return item;
}

namespace {

juce::PopupMenu buildPopup(COptionMenu& menu, MenuTicket& ticket) {
    menu.remember();
    ticket.menus.push_back(&menu);
    juce::PopupMenu popup;
    const long perColumn = menu.getNbItemsPerColumn();
    for (long i = 0; i < menu.getNbEntries(); ++i) {
        const CMenuItem* entry = menu.getEntry(i);
        if (perColumn > 0 && i > 0 && i % perColumn == 0) {
            popup.addColumnBreak();
        }
        if (entry->isSeparator()) {
            popup.addSeparator();
            continue;
        }
        if (entry->isTitle()) {
            popup.addSectionHeader(str(entry->getTitle()));
            continue;
        }
        juce::PopupMenu::Item item = kit::popupItemOf(*entry);
        if (CBitmap* icon = entry->getIcon(); icon && icon->isLoaded()) {
            auto drawable = std::make_unique<juce::DrawableImage>();
            drawable->setImage(icon->getImage());
            item.image = std::move(drawable);
        }
        if (COptionMenu* sub = entry->getSubmenu()) {
            item.subMenu = std::make_unique<juce::PopupMenu>(buildPopup(*sub, ticket));
        } else {
            ticket.items.emplace_back(&menu, i);
            item.itemID = static_cast<int>(ticket.items.size());
        }
        popup.addItem(std::move(item));
    }
    return popup;
}

/// The X window of a component on the desktop; 0 for none.
unsigned long nativeWindowOf(const juce::Component& component) {
    const juce::ComponentPeer* peer = component.getPeer();
    return peer ? reinterpret_cast<unsigned long>(peer->getNativeHandle()) : 0;
}

// Shows `window` (a top-level window of ours, on the desktop and not visible yet) as a dialog:
// centred over `over` (the main display without it) and within the display that shows it, a
// dialog of the top-level X window that holds `ownerWindow` (none: a window of the desktop), not
// kept on top of every window, with the keyboard focus.
void present(juce::TopLevelWindow& window, const juce::Component* over, unsigned long ownerWindow) {
    window.setAlwaysOnTop(false);
    kit::TransientWindows x;
    const juce::Displays& displays = juce::Desktop::getInstance().getDisplays();
    juce::Rectangle<int> area;
    kit::ScreenArea shown;
    // Asked of the X server: JUCE knows where a window inside a host's window is only once the
    // pointer has crossed it.
    if (over != nullptr && x.screenAreaOf(nativeWindowOf(*over), shown)) {
        area = displays.physicalToLogical(juce::Rectangle<int>(shown.x, shown.y, shown.width, shown.height));
    } else if (const juce::Displays::Display* main = displays.getPrimaryDisplay()) {
        area = main->userArea;
    }
    juce::Rectangle<int> bounds = window.getBounds().withCentre(area.getCentre());
    if (const juce::Displays::Display* display = displays.getDisplayForRect(area)) {
        bounds = bounds.constrainedWithin(display->userArea);
    }
    window.setBounds(bounds);
    if (ownerWindow != 0) {
        x.makeDialogOf(nativeWindowOf(window), ownerWindow);
    }
    window.setVisible(true);
    window.toFront(true);
}

// A box of JUCE's alert window shown without JUCE's modal state: its buttons answer it (with their
// numbers), and so does the window manager's close (0). It answers once.
class Box final : public juce::AlertWindow {
public:
    using Answer = std::function<void(Box&, int result)>;

    Box(const std::string& title, const std::string& message, DialogIcon icon)
        : juce::AlertWindow(str(title), str(message), toJuce(icon)) {}

    /// A button answering `result`, clicked by `key` (and `otherKey`) too.
    void addAnswer(const juce::String& text, int result, const juce::KeyPress& key,
                   const juce::KeyPress& otherKey = {}) {
        addButton(text, result, key, otherKey);
        for (juce::Component* child : getChildren()) {
            auto* button = dynamic_cast<juce::TextButton*>(child);
            if (button && button->getName() == text && button->getCommandID() == result) {
                button->onClick = [this, result] { answerWith(result); };
            }
        }
    }
    /// A text field, the first to take the keyboard focus (ahead of the buttons, which JUCE gives
    /// it first).
    void addField(const juce::String& name, const juce::String& text, const juce::String& label) {
        addTextEditor(name, text, label);
        if (juce::TextEditor* field = getTextEditor(name)) {
            field->setExplicitFocusOrder(1);
        }
    }
    void onAnswer(Answer answer) { answered = std::move(answer); }

    /// Shows the box as a dialog of `ownerWindow`'s, over `over`; its field, when it has one, takes
    /// the keys (as soon as the window has the focus).
    void show(const juce::Component* over, unsigned long ownerWindow) { present(*this, over, ownerWindow); }

    void userTriedToCloseWindow() override { answerWith(0); }

private:
    void answerWith(int result) {
        if (answered) {
            Answer answer = std::move(answered);
            answered = nullptr;
            answer(*this, result);
        }
    }

    Answer answered;
};

// A file chooser of our own, JUCE's file browser in a window laid out as JUCE's chooser box, shown
// without JUCE's modal state. Its OK button (or a double click on a file, or Return in the name
// field) answers the file; Cancel, Escape or the window manager's close answer none. It asks nothing
// itself before it answers (in particular not whether to replace a file: the caller asks that). Its
// prompt for a new folder is a box of its own, over it, and goes with it.
//
// The name field has the keys as the chooser shows, the proposed name selected up to its extension
// ("01_Glass_Echo" of "01_Glass_Echo.xqb"), so that what is typed replaces the name and keeps the
// extension, as the desktop's save dialogs do. A name typed with that extension keeps it once: the
// answer to "exp_one.xqb" typed over the selection is "exp_one.xqb", not "exp_one.xqb.xqb".
class Chooser final : public juce::ResizableWindow, private juce::FileBrowserListener {
public:
    using Answer = std::function<void(std::optional<juce::File> file)>;

    static constexpr int kWidth = 600;
    static constexpr int kHeight = 500;

    Chooser(const kit::FileRequest& request, bool save)
        : juce::ResizableWindow(str(request.title), true),
          filter(request.patterns.empty() ? juce::String("*") : str(request.patterns), {}, {}),
          browser((save ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode) |
                      juce::FileBrowserComponent::canSelectFiles,
                  juce::File(str(request.initialPath)), &filter, nullptr),
          content(str(request.title), browser) {
        setBackgroundColour(browser.findColour(juce::AlertWindow::backgroundColourId));
        setContentNonOwned(&content, false);
        setResizable(true, true);
        setResizeLimits(300, 300, 1200, 1000);
        setSize(kWidth, kHeight);
        content.okButton.onClick = [this] { accept(); };
        content.cancelButton.onClick = [this] { finish(std::nullopt); };
        content.newFolderButton.onClick = [this] { askFolderName(); };
        browser.addListener(this);
        selectionChanged();
        // The window passes the keyboard focus on to the first child that takes it: the name field.
        setWantsKeyboardFocus(false);
        if (juce::TextEditor* field = nameField()) {
            const juce::File proposed(str(request.initialPath));
            if (!proposed.isDirectory()) {
                keptExtension = proposed.getFileExtension();
            }
            field->setExplicitFocusOrder(1);
            field->setSelectAllWhenFocused(false);
            field->setHighlightedRegion({0, field->getTotalNumChars() - keptExtension.length()});
            field->onEscapeKey = [this] { finish(std::nullopt); };
        }
    }
    ~Chooser() override {
        inner.reset();
        browser.removeListener(this);
        clearContentComponent();
    }

    void onAnswer(Answer answer) { answered = std::move(answer); }
    void show(const juce::Component* over, unsigned long ownerWindow) { present(*this, over, ownerWindow); }

    void userTriedToCloseWindow() override { finish(std::nullopt); }

private:
    // JUCE's chooser box's content: a heading, the browser, and OK, Cancel and New Folder below.
    struct Content : juce::Component {
        Content(const juce::String& title, juce::FileBrowserComponent& browser)
            : juce::Component(title), browser(browser), okButton(browser.getActionVerb()),
              cancelButton("Cancel"), newFolderButton("New Folder") {
            addAndMakeVisible(browser);
            addAndMakeVisible(okButton);
            okButton.addShortcut(juce::KeyPress(juce::KeyPress::returnKey));
            addAndMakeVisible(cancelButton);
            cancelButton.addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
            addChildComponent(newFolderButton);
            setInterceptsMouseClicks(false, true);
        }
        void paint(juce::Graphics& g) override {
            heading.draw(
                g,
                getLocalBounds().reduced(6).removeFromTop(static_cast<int>(heading.getHeight())).toFloat());
        }
        void resized() override {
            constexpr int kButtonHeight = 26;
            auto area = getLocalBounds();
            heading.createLayout(getLookAndFeel().createFileChooserHeaderText(getName(), {}),
                                 static_cast<float>(getWidth()) - 12.0f);
            area.removeFromTop(juce::roundToInt(heading.getHeight()) + 10);
            browser.setBounds(area.removeFromTop(area.getHeight() - kButtonHeight - 20));
            auto buttons = area.reduced(16, 10);
            okButton.changeWidthToFitText(kButtonHeight);
            okButton.setBounds(buttons.removeFromRight(okButton.getWidth() + 16));
            buttons.removeFromRight(16);
            cancelButton.changeWidthToFitText(kButtonHeight);
            cancelButton.setBounds(buttons.removeFromRight(cancelButton.getWidth()));
            newFolderButton.changeWidthToFitText(kButtonHeight);
            newFolderButton.setBounds(buttons.removeFromLeft(newFolderButton.getWidth()));
        }

        juce::FileBrowserComponent& browser;
        juce::TextButton okButton, cancelButton, newFolderButton;
        juce::TextLayout heading;
    };

    void selectionChanged() override {
        content.okButton.setEnabled(browser.currentFileIsValid());
        content.newFolderButton.setVisible(browser.isSaveMode() && browser.getRoot().isDirectory());
    }
    void fileClicked(const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked(const juce::File&) override {
        selectionChanged();
        accept();
    }
    void browserRootChanged(const juce::File&) override {}

    /// The browser's field of the file's name (its only text field); null for none.
    juce::TextEditor* nameField() const {
        for (juce::Component* child : browser.getChildren()) {
            if (auto* field = dynamic_cast<juce::TextEditor*>(child)) {
                return field;
            }
        }
        return nullptr;
    }

    void accept() {
        if (inner == nullptr && browser.currentFileIsValid()) {
            finish(withExtensionOnce(browser.getSelectedFile(0)));
        }
    }
    /// The file to save to, with the proposed extension once where its name ends with it twice.
    juce::File withExtensionOnce(const juce::File& file) const {
        const juce::String name = file.getFileName();
        if (!browser.isSaveMode() || keptExtension.isEmpty() ||
            !name.endsWith(keptExtension + keptExtension)) {
            return file;
        }
        return file.getSiblingFile(name.dropLastCharacters(keptExtension.length()));
    }
    void finish(std::optional<juce::File> file) {
        if (inner != nullptr && file) {
            return;
        }
        inner.reset();
        if (answered) {
            Answer answer = std::move(answered);
            answered = nullptr;
            answer(std::move(file));
        }
    }

    // While a box of the chooser is up, the chooser itself takes no input.
    void showInner(std::unique_ptr<Box> box, std::function<void(Box&, int)> answer) {
        inner = std::move(box);
        content.setEnabled(false);
        inner->onAnswer([this, answer = std::move(answer)](Box& answered, int result) {
            answered.setVisible(false);
            content.setEnabled(true);
            answer(answered, result);
            // A box the answer did not replace goes at the next message, out of its own callback.
            if (inner.get() == &answered) {
                juce::MessageManager::callAsync([gone = std::shared_ptr<Box>(inner.release())] {});
            }
        });
        inner->show(this, nativeWindowOf(*this));
    }
    void askFolderName() {
        const juce::File parent = browser.getRoot();
        if (inner != nullptr || !parent.isDirectory()) {
            return;
        }
        auto box =
            std::make_unique<Box>("New Folder", "Please enter the name for the folder", DialogIcon::none);
        box->addField("Folder Name", {}, {});
        box->addAnswer("Create Folder", 1, juce::KeyPress(juce::KeyPress::returnKey));
        box->addAnswer("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
        showInner(std::move(box), [this, parent](Box& answered, int result) {
            if (result != 0) {
                makeFolder(parent, answered.getTextEditorContents("Folder Name"));
            }
        });
    }
    void makeFolder(const juce::File& parent, const juce::String& typed) {
        const juce::String name = juce::File::createLegalFileName(typed);
        if (name.isEmpty()) {
            return;
        }
        const bool made = parent.getChildFile(name).createDirectory().wasOk();
        browser.refresh();
        if (!made) {
            auto box =
                std::make_unique<Box>("New Folder", "Couldn't create the folder!", DialogIcon::warning);
            box->addAnswer("OK", 1, juce::KeyPress(juce::KeyPress::returnKey),
                           juce::KeyPress(juce::KeyPress::escapeKey));
            // Replaces the prompt, which answered: that one goes at the next message.
            juce::MessageManager::callAsync([gone = std::shared_ptr<Box>(inner.release())] {});
            showInner(std::move(box), [](Box&, int) {});
        }
    }

    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    Content content;
    /// The extension of the proposed file, which stays after the selection in the name field.
    juce::String keptExtension;
    std::unique_ptr<Box> inner;
    Answer answered;
};

// JUCE's window of a pop-up menu, watched until the menu answers: JUCE hides it at once when the
// menu closes with nothing chosen (Escape, a click outside it, the focus gone to another program),
// and only then, but answers at a later message. `closed` hears of it at once.
class MenuWatch final : private juce::ComponentListener {
public:
    MenuWatch(juce::Component& window, std::function<void()> closed)
        : window(&window), closed(std::move(closed)) {
        window.addComponentListener(this);
    }
    ~MenuWatch() override {
        if (window) {
            window->removeComponentListener(this);
        }
    }
    MenuWatch(const MenuWatch&) = delete;
    MenuWatch& operator=(const MenuWatch&) = delete;

private:
    void componentVisibilityChanged(juce::Component& component) override {
        if (!component.isVisible() && closed) {
            const std::function<void()> now = std::move(closed);
            closed = nullptr;
            now();
        }
    }

    juce::Component::SafePointer<juce::Component> window;
    std::function<void()> closed;
};

// One menu or dialog of the host seam that is up, with what keeps it shown: JUCE's runtime (on a
// display ready for its windows), and the dialog's window, or the watch of the menu's.
struct Shown {
    std::uint64_t id;
    const CFrame* owner;
    bool menu = false;
    kit::ScopedGuiRuntime runtime; // declared before the windows: it goes after them
    std::unique_ptr<juce::Component> window;
    std::unique_ptr<MenuWatch> watch;

    Shown(std::uint64_t id, const CFrame* owner, bool menu) : id(id), owner(owner), menu(menu) {}
};

class HostSeam final : public kit::GuiSeam {
public:
    void popupMenu(CFrame* frame, COptionMenu& menu, const CRect& area, kit::MenuDone done) override {
        juce::Component* component = frame ? frame->getComponent() : nullptr;
        if (!component) {
            if (!kit::GuiRuntime::isDisplayAvailable()) {
                logSkipped("menu", "", "not shown");
            }
            done(nullptr, -1);
            return;
        }
        // The press that closed this menu's pop-up, handed on to the menu's button, only closed it.
        juce::Desktop& desktop = juce::Desktop::getInstance();
        if (closedByPress.menu == &menu && closedByPress.press == desktop.getMouseButtonClickCounter()) {
            done(nullptr, -1);
            return;
        }
        auto ticket = std::make_shared<MenuTicket>();
        juce::PopupMenu popup = buildPopup(menu, *ticket);
        const auto target = component->localAreaToGlobal(
            juce::Rectangle<int>(static_cast<int>(area.left), static_cast<int>(area.top),
                                 static_cast<int>(std::max<CCoord>(1, area.width())),
                                 static_cast<int>(std::max<CCoord>(1, area.height()))));
        Shown& entry = add(frame, true);
        const std::uint64_t id = entry.id;
        const auto answer =
            std::make_shared<std::function<void(int)>>([ticket, done = std::move(done)](int result) {
                if (result > 0 && static_cast<std::size_t>(result) <= ticket->items.size()) {
                    const auto& [holder, index] = ticket->items[static_cast<std::size_t>(result - 1)];
                    done(holder, index);
                } else {
                    done(nullptr, -1);
                }
            });
        juce::ModalComponentManager& modal = *juce::ModalComponentManager::getInstance();
        const int modalBefore = modal.getNumModalComponents();
        popup.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(target),
                            [id, answer](int result) {
                                if (take(id)) { // not dismissed with its owner, nor answered when it closed
                                    (*answer)(result);
                                }
                            });
        // The menu's window, the modal component it has just become. Once the window has closed,
        // the menu is closed for the user: a press on its button that JUCE reads in the same batch
        // of events as the close (a busy editor thread reads them late, all at once) opens it
        // again. It answers at once, before that press.
        juce::Component* window =
            modal.getNumModalComponents() > modalBefore ? modal.getModalComponent(0) : nullptr;
        if (window == nullptr) {
            return;
        }
        entry.watch = std::make_unique<MenuWatch>(*window, [this, id, answer, button = &menu] {
            if (juce::Desktop::getInstance().getNumDraggingMouseSources() > 0) {
                // Closed by a press, which JUCE hands on to the editor next: on the menu's own
                // button, it only closes the menu, as the user expects.
                closedByPress = {button, juce::Desktop::getInstance().getMouseButtonClickCounter()};
            }
            if (std::unique_ptr<Shown> closed = take(id)) {
                retire(std::move(closed));
                (*answer)(0);
            }
        });
    }

    void beginTextEdit(CFrame* frame, CTextEdit& edit, const CRect& area, kit::TextDone done) override {
        if (frame) {
            frame->showTextField(edit, area, std::move(done));
        }
    }

    void endTextEdit(CTextEdit& edit) override {
        if (CFrame* frame = edit.getFrame()) {
            frame->hideTextField(edit);
        }
    }

    void showMessage(CFrame* owner, DialogIcon icon, const std::string& title,
                     const std::string& message) override {
        if (!kit::GuiRuntime::isDisplayAvailable()) {
            logSkipped("message", title, message);
            return;
        }
        Shown& shown = add(owner, false);
        auto box = std::make_unique<Box>(title, message, icon);
        box->addAnswer("OK", 1, juce::KeyPress(juce::KeyPress::returnKey),
                       juce::KeyPress(juce::KeyPress::escapeKey));
        showBox(shown, std::move(box), [](Box&, int) {});
    }

    void askOkCancel(CFrame* owner, DialogIcon icon, const std::string& title, const std::string& message,
                     const std::string& okText, const std::string& cancelText,
                     kit::ChoiceDone done) override {
        if (!kit::GuiRuntime::isDisplayAvailable()) {
            logSkipped("question (answered no)", title, message);
            done(false);
            return;
        }
        Shown& shown = add(owner, false);
        auto box = std::make_unique<Box>(title, message, icon);
        box->addAnswer(str(okText), 1, juce::KeyPress(juce::KeyPress::returnKey));
        box->addAnswer(str(cancelText), 0, juce::KeyPress(juce::KeyPress::escapeKey));
        showBox(shown, std::move(box), [done = std::move(done)](Box&, int result) { done(result == 1); });
    }

    void chooseFileToOpen(CFrame* owner, const kit::FileRequest& request, kit::PathDone done) override {
        chooseFile(owner, request, false, std::move(done));
    }

    void chooseFileToSave(CFrame* owner, const kit::FileRequest& request, kit::PathDone done) override {
        chooseFile(owner, request, true, std::move(done));
    }

    void promptText(CFrame* owner, const kit::TextPrompt& prompt, kit::PromptDone done) override {
        if (!kit::GuiRuntime::isDisplayAvailable()) {
            logSkipped("prompt (cancelled)", prompt.title, prompt.message);
            done(std::nullopt);
            return;
        }
        Shown& shown = add(owner, false);
        auto box = std::make_unique<Box>(prompt.title, prompt.message, prompt.icon);
        box->addField("text", str(prompt.initialText), str(prompt.label));
        box->addAnswer(str(prompt.okText), 1, juce::KeyPress(juce::KeyPress::returnKey));
        box->addAnswer(str(prompt.cancelText), 0, juce::KeyPress(juce::KeyPress::escapeKey));
        showBox(shown, std::move(box), [done = std::move(done)](Box& answered, int result) {
            if (result != 1) {
                done(std::nullopt);
            } else {
                done(answered.getTextEditorContents("text").toStdString());
            }
        });
    }

    void dismissAll(const CFrame* owner) override {
        bool menus = false;
        std::vector<std::unique_ptr<Shown>> going;
        for (auto it = shown().begin(); it != shown().end();) {
            if ((*it)->owner == owner) {
                menus = menus || (*it)->menu;
                going.push_back(std::move(*it));
                it = shown().erase(it);
            } else {
                ++it;
            }
        }
        // JUCE cannot close one pop-up menu alone: the menus of other frames close too, as a click
        // elsewhere would close them (they answer that nothing was chosen).
        if (menus) {
            juce::PopupMenu::dismissAllActiveMenus();
        }
        // The windows go now, with every window they opened; what JUCE still runs for them finds
        // their entries gone.
        going.clear();
    }

    bool hasDialog(const CFrame* owner, bool withMenus) const override {
        return std::any_of(shown().begin(), shown().end(), [owner, withMenus](const auto& s) {
            return s->owner == owner && (withMenus || !s->menu);
        });
    }

private:
    // What is up. A static destructor leaves what is still up where it is: JUCE may be gone by
    // then (every frame takes its own down as it goes, so the list is empty in the end).
    struct ShownList {
        std::vector<std::unique_ptr<Shown>> items;
        ShownList() = default;
        ShownList(const ShownList&) = delete;
        ShownList& operator=(const ShownList&) = delete;
        ~ShownList() {
            for (auto& item : items) {
                static_cast<void>(item.release());
            }
        }
    };
    static std::vector<std::unique_ptr<Shown>>& shown() {
        static ShownList list;
        return list.items;
    }

    /// A new entry of `owner`'s. What the owner's frame shows of its tooltips goes: the pointer is
    /// over the menu or dialog now.
    Shown& add(const CFrame* owner, bool menu) {
        kit::GuiRuntime::prepareDisplay();
        if (owner) {
            owner->hideTooltips();
        }
        shown().push_back(std::make_unique<Shown>(++lastId, owner, menu));
        return *shown().back();
    }

    /// The entry of `id`, taken off the list; null when it was dismissed.
    static std::unique_ptr<Shown> take(std::uint64_t id) {
        auto& list = shown();
        const auto it = std::find_if(list.begin(), list.end(), [id](const auto& s) { return s->id == id; });
        if (it == list.end()) {
            return nullptr;
        }
        std::unique_ptr<Shown> entry = std::move(*it);
        list.erase(it);
        return entry;
    }

    /// An entry whose answer was given: its window hides now and goes at the next message, out of
    /// its own callback.
    static void retire(std::unique_ptr<Shown> entry) {
        if (entry->window) {
            entry->window->setVisible(false);
        }
        juce::MessageManager::callAsync([gone = std::shared_ptr<Shown>(std::move(entry))] {});
    }

    /// Where the entry's dialog goes: over its owner's editor, a dialog of the host's window that
    /// holds it.
    static const juce::Component* editorOf(const Shown& entry) {
        return entry.owner ? entry.owner->getComponent() : nullptr;
    }
    static unsigned long ownerWindowOf(const Shown& entry) {
        return entry.owner && entry.owner->getComponent()
                   ? reinterpret_cast<unsigned long>(entry.owner->getSystemWindow())
                   : 0;
    }

    /// Shows `box` as the entry's dialog; `answer` gets it and its button's number.
    static void showBox(Shown& entry, std::unique_ptr<Box> box, std::function<void(Box&, int)> answer) {
        Box& shownBox = *box;
        box->onAnswer([id = entry.id, answer = std::move(answer)](Box& answered, int result) {
            if (std::unique_ptr<Shown> done = take(id)) {
                retire(std::move(done));
                answer(answered, result);
            }
        });
        entry.window = std::move(box);
        shownBox.show(editorOf(entry), ownerWindowOf(entry));
    }

    void chooseFile(CFrame* owner, const kit::FileRequest& request, bool save, kit::PathDone done) {
        if (!kit::GuiRuntime::isDisplayAvailable()) {
            logSkipped(save ? "save dialog (cancelled)" : "open dialog (cancelled)", request.title,
                       request.initialPath);
            done(std::nullopt);
            return;
        }
        Shown& shown = add(owner, false);
        auto chooser = std::make_unique<Chooser>(request, save);
        Chooser& shownChooser = *chooser;
        chooser->onAnswer([id = shown.id, done = std::move(done)](std::optional<juce::File> file) {
            if (std::unique_ptr<Shown> answered = take(id)) {
                retire(std::move(answered));
                if (file && *file != juce::File()) {
                    done(file->getFullPathName().toStdString());
                } else {
                    done(std::nullopt);
                }
            }
        });
        shown.window = std::move(chooser);
        shownChooser.show(editorOf(shown), ownerWindowOf(shown));
    }

    std::uint64_t lastId = 0;
    /// The menu whose pop-up a press closed, by the press's number (JUCE's count of presses); only
    /// compared.
    struct {
        const COptionMenu* menu = nullptr;
        int press = -1;
    } closedByPress;
};

} // namespace

kit::GuiSeam& kit::hostSeam() {
    static HostSeam seam;
    return seam;
}
