#pragma once
// The registrar a plug-in fills in XSILoadPlugin, and the items it registers.
#include <memory>
#include <string>
#include <vector>

#include "host/scene/item.h"
#include "host/scene/observation.h"

namespace host {

// An operator or command as registered (what PluginRegistrar::RegisterOperator returns).
class PluginItem : public Item {
 public:
  PluginItem(Item* registrar, const RegisteredItem& item);
  const RegisteredItem& Registered() const { return item_; }

 private:
  RegisteredItem item_;
};

// The registrar of one loaded plug-in. Its name is the plug-in's name (SIObject::PutName).
class Registrar : public Item {
 public:
  Registrar(int pluginId, std::string path);
  ~Registrar() override;

  PluginRegistration& Record() { return record_; }
  const PluginRegistration& Record() const { return record_; }
  PluginItem& Register(const RegisteredItem& item);
  // The plug-in's name (SIObject::PutName); nothing is keyed by it.
  using Item::Rename;

 private:
  PluginRegistration record_;
  std::vector<std::unique_ptr<PluginItem>> items_;
};

}  // namespace host
