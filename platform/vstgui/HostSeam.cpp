// The GUI seam in a host: JUCE's pop-up menus, text fields, alert windows and file choosers,
// or the log and the default answers when no X display can be opened.

#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/COptionMenu.h"
#include "platform/vstgui/GuiRuntime.h"
#include "platform/vstgui/GuiSeam.h"
#include "platform/vstgui/ModalIdle.h"
#include "platform/vstgui/PopupItems.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

// JUCE's runtime, on a display ready for its windows, for the time of a dialog; the open editors
// keep painting meanwhile.
struct DialogRuntime {
    DialogRuntime() { kit::GuiRuntime::prepareDisplay(); }
    kit::ScopedGuiRuntime runtime;
    kit::ModalIdle::Scope editorsIdle;
};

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
        popup.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(target),
                            [ticket, done = std::move(done)](int result) {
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

    void showMessage(DialogIcon icon, const std::string& title, const std::string& message) override {
        if (!kit::GuiRuntime::isDisplayAvailable()) {
            logSkipped("message", title, message);
            return;
        }
        const DialogRuntime runtime;
        juce::AlertWindow::showMessageBox(toJuce(icon), str(title), str(message), "OK");
    }

    bool askOkCancel(DialogIcon icon, const std::string& title, const std::string& message,
                     const std::string& okText, const std::string& cancelText) override {
        if (!kit::GuiRuntime::isDisplayAvailable()) {
            logSkipped("question (answered no)", title, message);
            return false;
        }
        const DialogRuntime runtime;
        return juce::AlertWindow::showOkCancelBox(toJuce(icon), str(title), str(message), str(okText),
                                                  str(cancelText), nullptr, nullptr);
    }

    std::optional<std::string> chooseFileToOpen(const kit::FileRequest& request) override {
        return chooseFile(request, false);
    }

    std::optional<std::string> chooseFileToSave(const kit::FileRequest& request) override {
        return chooseFile(request, true);
    }

    std::optional<std::string> promptText(const kit::TextPrompt& prompt) override {
        if (!kit::GuiRuntime::isDisplayAvailable()) {
            logSkipped("prompt (cancelled)", prompt.title, prompt.message);
            return std::nullopt;
        }
        const DialogRuntime runtime;
        juce::AlertWindow window(str(prompt.title), str(prompt.message), toJuce(prompt.icon));
        window.addTextEditor("text", str(prompt.initialText), str(prompt.label));
        window.addButton(str(prompt.okText), 1, juce::KeyPress(juce::KeyPress::returnKey));
        window.addButton(str(prompt.cancelText), 0, juce::KeyPress(juce::KeyPress::escapeKey));
        window.setAlwaysOnTop(true);
        if (window.runModalLoop() != 1) {
            return std::nullopt;
        }
        return window.getTextEditorContents("text").toStdString();
    }

private:
    static std::optional<std::string> chooseFile(const kit::FileRequest& request, bool save) {
        if (!kit::GuiRuntime::isDisplayAvailable()) {
            logSkipped(save ? "save dialog (cancelled)" : "open dialog (cancelled)", request.title,
                       request.initialPath);
            return std::nullopt;
        }
        const DialogRuntime runtime;
        // JUCE's own chooser: no desktop toolkit is loaded into the host's process.
        juce::FileChooser chooser(str(request.title), juce::File(str(request.initialPath)),
                                  str(request.patterns), false);
        const bool chosen = save ? chooser.browseForFileToSave(true) : chooser.browseForFileToOpen();
        if (!chosen) {
            return std::nullopt;
        }
        return chooser.getResult().getFullPathName().toStdString();
    }
};

} // namespace

kit::GuiSeam& kit::hostSeam() {
    static HostSeam seam;
    return seam;
}
