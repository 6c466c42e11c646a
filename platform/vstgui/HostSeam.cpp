// The GUI seam in a host: JUCE's pop-up menus, text fields, alert windows and file choosers,
// or the log and the default answers when no X display can be opened. Every menu and dialog is
// shown in JUCE's asynchronous form (no modal loop runs inside a host's call) and kept in one list
// by its owner until it answers or its owner dismisses it.

#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/COptionMenu.h"
#include "platform/vstgui/GuiRuntime.h"
#include "platform/vstgui/GuiSeam.h"
#include "platform/vstgui/PopupItems.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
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

// One menu or dialog of the host seam that is up, with what keeps it shown: JUCE's runtime (on a
// display ready for its windows), and the dialog's window or file chooser.
struct Shown {
    std::uint64_t id;
    const CFrame* owner;
    bool menu = false;
    kit::ScopedGuiRuntime runtime; // declared before the windows: it goes after them
    std::unique_ptr<juce::AlertWindow> window;
    std::unique_ptr<juce::FileChooser> chooser;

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
        auto ticket = std::make_shared<MenuTicket>();
        juce::PopupMenu popup = buildPopup(menu, *ticket);
        const auto target = component->localAreaToGlobal(
            juce::Rectangle<int>(static_cast<int>(area.left), static_cast<int>(area.top),
                                 static_cast<int>(std::max<CCoord>(1, area.width())),
                                 static_cast<int>(std::max<CCoord>(1, area.height()))));
        const std::uint64_t id = add(frame, true).id;
        popup.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(target),
                            [id, ticket, done = std::move(done)](int result) {
                                if (!take(id)) {
                                    return; // dismissed with its owner
                                }
                                if (result > 0 && static_cast<std::size_t>(result) <= ticket->items.size()) {
                                    const auto& [holder, index] =
                                        ticket->items[static_cast<std::size_t>(result - 1)];
                                    done(holder, index);
                                } else {
                                    done(nullptr, -1);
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
        shown.window = std::make_unique<juce::AlertWindow>(str(title), str(message), toJuce(icon));
        shown.window->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey),
                                juce::KeyPress(juce::KeyPress::escapeKey));
        runModal(shown, [](Shown&, int) {});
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
        shown.window = std::make_unique<juce::AlertWindow>(str(title), str(message), toJuce(icon));
        shown.window->addButton(str(okText), 1, juce::KeyPress(juce::KeyPress::returnKey));
        shown.window->addButton(str(cancelText), 0, juce::KeyPress(juce::KeyPress::escapeKey));
        runModal(shown, [done = std::move(done)](Shown&, int result) { done(result == 1); });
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
        shown.window =
            std::make_unique<juce::AlertWindow>(str(prompt.title), str(prompt.message), toJuce(prompt.icon));
        shown.window->addTextEditor("text", str(prompt.initialText), str(prompt.label));
        shown.window->addButton(str(prompt.okText), 1, juce::KeyPress(juce::KeyPress::returnKey));
        shown.window->addButton(str(prompt.cancelText), 0, juce::KeyPress(juce::KeyPress::escapeKey));
        runModal(shown, [done = std::move(done)](Shown& answered, int result) {
            if (result != 1) {
                done(std::nullopt);
            } else {
                done(answered.window->getTextEditorContents("text").toStdString());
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
        // The windows go now; what JUCE still runs for them finds their entries gone.
        going.clear();
    }

    bool hasDialog(const CFrame* owner) const override {
        return std::any_of(shown().begin(), shown().end(),
                           [owner](const auto& s) { return s->owner == owner; });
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

    Shown& add(const CFrame* owner, bool menu) {
        kit::GuiRuntime::prepareDisplay();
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

    /// An entry whose answer was given goes at the next message, out of JUCE's callback.
    static void retire(std::unique_ptr<Shown> entry) {
        juce::MessageManager::callAsync([gone = std::shared_ptr<Shown>(std::move(entry))] {});
    }

    /// Shows the entry's alert window as a modal box; `answer` gets the entry and the button's
    /// number.
    static void runModal(Shown& entry, std::function<void(Shown&, int)> answer) {
        juce::AlertWindow& window = *entry.window;
        window.setAlwaysOnTop(true);
        window.enterModalState(true, juce::ModalCallbackFunction::create([id = entry.id, answer](int result) {
                                   if (std::unique_ptr<Shown> answered = take(id)) {
                                       answered->window->setVisible(false);
                                       answer(*answered, result);
                                       retire(std::move(answered));
                                   }
                               }),
                               false);
    }

    void chooseFile(CFrame* owner, const kit::FileRequest& request, bool save, kit::PathDone done) {
        if (!kit::GuiRuntime::isDisplayAvailable()) {
            logSkipped(save ? "save dialog (cancelled)" : "open dialog (cancelled)", request.title,
                       request.initialPath);
            done(std::nullopt);
            return;
        }
        Shown& shown = add(owner, false);
        // JUCE's own chooser: no desktop toolkit is loaded into the host's process.
        shown.chooser = std::make_unique<juce::FileChooser>(
            str(request.title), juce::File(str(request.initialPath)), str(request.patterns), false);
        const int flags =
            juce::FileBrowserComponent::canSelectFiles |
            (save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                  : juce::FileBrowserComponent::openMode);
        shown.chooser->launchAsync(flags,
                                   [id = shown.id, done = std::move(done)](const juce::FileChooser& chooser) {
                                       std::unique_ptr<Shown> answered = take(id);
                                       if (!answered) {
                                           return;
                                       }
                                       const juce::File result = chooser.getResult();
                                       retire(std::move(answered));
                                       if (result == juce::File()) {
                                           done(std::nullopt);
                                       } else {
                                           done(result.getFullPathName().toStdString());
                                       }
                                   });
    }

    std::uint64_t lastId = 0;
};

} // namespace

kit::GuiSeam& kit::hostSeam() {
    static HostSeam seam;
    return seam;
}
