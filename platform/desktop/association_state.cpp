// The associations as the keys under HKEY_CLASSES_ROOT hold them now, read as Explorer reads them.
#include <map>

#include "layer/registry/registry_store.h"
#include "layer/shell/shell_keys.h"
#include "desktop_files.h"

namespace {

std::vector<AssociatedVerb> RunnableVerbs(const std::vector<ShellVerb>& verbs)
{
    std::vector<AssociatedVerb> runnable;
    for (const ShellVerb& verb : verbs) {
        std::string command;
        if (ReadClassText(verb.keyPath + "\\command", &command) && !command.empty())
            runnable.push_back({verb.keyName, verb.menuText, command, verb.isDefault});
    }
    return runnable;
}

}  // namespace

Associations ReadAssociations(void)
{
    Associations associations;
    associations.allFiles = RunnableVerbs(AllFilesVerbs());

    // Extensions are the keys that start with a dot; several may name one file type.
    std::map<std::string, AssociatedFileType> types;
    for (const std::string& name : ClassSubkeyNames("")) {
        std::string progId;
        if (name.size() < 2 || name[0] != '.' || !ExtensionFileType(name, &progId))
            continue;
        AssociatedFileType& type = types[FoldName(progId.c_str())];
        type.progId = progId;
        type.extensions.push_back(name);
    }
    for (auto& entry : types) {
        AssociatedFileType& type = entry.second;
        ReadClassText(type.progId, &type.description);
        ReadClassText(type.progId + "\\DefaultIcon", &type.iconLocation);
        type.verbs = RunnableVerbs(FileTypeVerbs(type.progId));
        associations.fileTypes.push_back(type);
    }
    return associations;
}
