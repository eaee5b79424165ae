/*
 * Collects a plug-in's registrations twice over: as plain data in the record that LoadPlugin
 * reads, and as items that references can point at.
 */
#include "host/plugins/registrar.h"

namespace host {

PluginItem::PluginItem(Item* registrar, const RegisteredItem& item)
    : Item(ItemKind::kPluginItem, item.name, registrar), item_(item) {}

Registrar::Registrar(int pluginId, std::string path) : Item(ItemKind::kRegistrar, "") {
  record_.pluginId = pluginId;
  record_.path = std::move(path);
}

Registrar::~Registrar() = default;

PluginItem& Registrar::Register(const RegisteredItem& item) {
  record_.items.push_back(item);
  // Operators are listed by name alone; a command is kept whole, as LoadPlugin also needs its
  // script name.
  if (item.kind == RegisteredKind::kOperator) {
    record_.operators.push_back(item.name);
  } else {
    record_.commands.push_back(item);
  }
  items_.push_back(std::make_unique<PluginItem>(this, item));
  return *items_.back();
}

}  // namespace host
