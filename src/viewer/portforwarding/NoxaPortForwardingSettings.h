#pragma once

#include <QMessageBox>

#include <memory>
#include <string>
#include <vector>

#include "noxautils/ui/AlertIcon.h"
#include "viewer/portforwarding/PortForwardingFields.h"
#include "viewer/portforwarding/PortForwardingListModel.h"
#include "viewer/widgets/NoxaPopowerWindowConttoller.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace viewer {

class NoxaPopupTextField;
class NoxaPortForwardingSettings;

// The language table and application name that the port-forwarding windows'
// texts come from.
struct WindowLanguage {
    LanguageLookup get;
    // Title of alerts; replaces "#viewer#" in message texts.
    std::string appName;
};

// Told when the rule editor is done.
class NoxaPortForwardingSettingsDelegate {
public:
    virtual ~NoxaPortForwardingSettingsDelegate() = default;
    // OK with fields that make a rule: `editor.settingItem()` holds it.
    virtual void forwardingSettingsWindowComplete(NoxaPortForwardingSettings& editor) = 0;
    virtual void forwardingSettingsWindowDiscard(NoxaPortForwardingSettings& editor) = 0;
};

// The editor of one port-forwarding rule. It works on a copy of the rule:
// the rule it was given stays untouched until the delegate takes the copy
// after a successful OK, so Cancel or a failed check changes nothing.
class NoxaPortForwardingSettings final : public NoxaPopowerWindowConttoller {
public:
    // The well-known remote ports offered in the remote port field: value
    // and caption.
    static const std::vector<std::pair<std::string, std::string>>& wellKnownPorts();

    NoxaPortForwardingSettings(WindowLanguage language, NoxaPortForwardingSettingsDelegate& delegate,
                               QWidget* parent);

    // Edits a copy of `rule` (a new rule or one of the list's).
    void setSettingItem(const std::shared_ptr<NoxaTunelSettingItem>& rule);
    // The rule given to `setSettingItem`, and the edited copy.
    const std::shared_ptr<NoxaTunelSettingItem>& originalItem() const { return original_; }
    const std::shared_ptr<NoxaTunelSettingItem>& settingItem() const { return settingItem_; }

    // The editor's buttons, as a click on them does.
    void onOk();
    void onClose();
    void onSelectFolder();

    // The fields as they stand, and as a rule fills them.
    PortForwardingFields fields() const;
    void updateFields();

    // A message with `icon` over `window`, from a language key.
    static QMessageBox* showMessage(const WindowLanguage& language, const std::string& key, noxa::ui::AlertIcon icon,
                                    QWidget* window);

private:
    void buildWindow();
    QPushButton* infoButton(const char* key);
    // Shows the messages one after another over `window`.
    static void showMessages(const WindowLanguage& language, std::vector<std::string> keys, noxa::ui::AlertIcon icon,
                             QWidget* window);
    void reject() override;

    WindowLanguage language_;
    NoxaPortForwardingSettingsDelegate& delegate_;
    std::shared_ptr<NoxaTunelSettingItem> original_;
    std::shared_ptr<NoxaTunelSettingItem> settingItem_;

    QLineEdit* tfLocalPort_ = nullptr;
    QLineEdit* tfRemoteHost_ = nullptr;
    NoxaPopupTextField* tfRemotePort_ = nullptr;
    QLineEdit* tfRunApplication_ = nullptr;
    QLineEdit* tfRunApplicationParams_ = nullptr;
    QCheckBox* cbRemember_ = nullptr;
    QCheckBox* cbEnable_ = nullptr;
    QLineEdit* tfDescription_ = nullptr;
};

}  // namespace viewer
