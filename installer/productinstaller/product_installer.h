#pragma once
// Pellam's installer: the one installer class the entry point creates. It
// owns the product's script variables and answers its custom events: the
// welcome page, the install directory asked again while it is too long, the
// administrator file and the diagram font.

#include <memory>

#include "core/installer/product/custom_events.h"
#include "core/installer/variables/script_variables.h"
#include "installer/controller/scripted_installer.h"

namespace pellam::installer {

class ProductInstaller : public ScriptedInstaller, private ProductActions {
public:
    ProductInstaller() = default;
    ProductVariables& productVariables() { return variables_; }

protected:
    VariableStore& variables() override { return variables_; }
    bool productCustomEvent(std::size_t index, std::int32_t& runResult) override;

private:
    bool showWelcomePage(const char* text) override;
    void writeAdminFile(const std::string& path, const char* text) override;
    void installDiagramFont(const char* installDirectory) override;

    ProductVariables variables_;
};

// The factory the entry point calls.
std::unique_ptr<InstallController> CreateProductInstaller();

}  // namespace pellam::installer
