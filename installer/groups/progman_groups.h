#pragma once
// Program groups kept by Program Manager (or a shell that answers as it),
// driven over DDE.

#include "installer/dderaw/dde_client.h"
#include "installer/groups/group_service_settings.h"
#include "installer/groups/program_group_service.h"

namespace pellam::installer {

class ProgmanGroups : public ProgramGroupService {
public:
    explicit ProgmanGroups(const GroupServiceSettings& settings);

    const char* implementationName() const override { return "Program Manager"; }
    bool stoppedAnswering() const override { return client_.lastCommandUnanswered(); }
    // The shell's own process answered, standing in for the Program Manager.
    bool answeredByShell() const { return client_.serverIsShell(); }
    void Close(bool closeProgman) override;
    bool Open(bool mayStartProgman) override;
    bool CreateGroup(const std::string& group) override;
    bool DeleteGroup(const std::string& group) override;
    bool ShowGroup(const std::string& group, int showCommand) override;
    bool AddItem(const std::string& name, const std::string& commandLine, const std::string& iconPath, int iconIndex,
                 const std::string& workingDirectory) override;
    bool AddItemRecord(const ItemRecord& item) override;
    bool DeleteItem(const std::string& name) override;
    bool GroupExists(const std::string& group) override;
    bool ItemExists(const std::string& group, const std::string& item) override;
    bool ReadItem(const std::string& group, const std::string& item, ItemRecord& record) override;
    bool ListItems(const std::string& group, std::vector<ItemRecord>& items) override;
    std::optional<std::string> ListGroups() override;

private:
    bool execute(const std::optional<std::string>& command);
    bool startProgman();

    GroupServiceSettings settings_;
    DdeClient client_;
    // The Program Manager's window as Open minimised it, to be restored.
    HWND minimised_ = nullptr;
};

}  // namespace pellam::installer
