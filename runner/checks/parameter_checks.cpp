#include "runner/checks/parameter_checks.h"

#include <algorithm>
#include <string>

#include "runner/scene/nearest_name.h"

namespace runner {
namespace {

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// The set's parameters that nothing has read: a name the plug-in reads cannot be a misspelling.
std::vector<std::string> UnreadNamesOf(const host::PropertySet& set) {
  std::vector<std::string> names;
  for (const auto& parameter : set.Parameters().All()) {
    if (!parameter->WasRead()) {
      names.push_back(parameter->Name());
    }
  }
  return names;
}

// The names the plug-in asked `set` for and did not find.
std::vector<std::string> MissingNamesOf(const std::vector<host::MissingParameterRead>& missing,
                                        const std::string& set) {
  std::vector<std::string> names;
  for (const host::MissingParameterRead& read : missing) {
    if (read.set == set) {
      names.push_back(read.parameter);
    }
  }
  return names;
}

std::string DidYouMean(const std::string& nearest, const char* note) {
  return nearest.empty() ? "" : "; did you mean " + Quoted(nearest) + note + "?";
}

}  // namespace

void WarnMissingParameters(const host::Observation& observed, const host::Scene& scene, int frame,
                           std::size_t& reported, std::vector<RigWarning>& warnings) {
  for (; reported < observed.missingParameterReads.size(); ++reported) {
    const host::MissingParameterRead& read = observed.missingParameterReads[reported];
    std::string nearest;
    const host::Item* item = scene.Resolve(read.set);
    if (item != nullptr && item->Kind() == host::ItemKind::kPropertySet) {
      nearest =
          NearestName(read.parameter, UnreadNamesOf(*static_cast<const host::PropertySet*>(item)));
    }
    warnings.push_back({read.set + " lacks the parameter " + Quoted(read.parameter) +
                        " that the plug-in reads (first in frame " + std::to_string(frame) +
                        "), so it reads an empty value (0, false or no curve)" +
                        DidYouMean(nearest, "")});
  }
}

void WarnUnreadParameters(const std::vector<host::ItemHandle>& operators,
                          const std::vector<host::MissingParameterRead>& missing,
                          std::vector<RigWarning>& warnings) {
  std::vector<const host::PropertySet*> sets;
  for (const host::ItemHandle& handle : operators) {
    const host::Item* item = handle.Get();
    if (item == nullptr || item->Kind() != host::ItemKind::kOperator) {
      continue;
    }
    for (const auto& port : static_cast<const host::Operator*>(item)->InputPorts()) {
      const host::Item* target = port->Target();
      if (target != nullptr && target->Kind() == host::ItemKind::kPropertySet &&
          std::find(sets.begin(), sets.end(), target) == sets.end()) {
        sets.push_back(static_cast<const host::PropertySet*>(target));
      }
    }
  }
  for (const host::PropertySet* set : sets) {
    const std::string name = set->FullName();
    const std::vector<std::string> lacked = MissingNamesOf(missing, name);
    for (const auto& parameter : set->Parameters().All()) {
      if (!parameter->WasRead()) {
        warnings.push_back({name + ": no operator reads its parameter " +
                            Quoted(parameter->Name()) +
                            DidYouMean(NearestName(parameter->Name(), lacked),
                                       ", which the plug-in reads and the set lacks")});
      }
    }
  }
}

}  // namespace runner
