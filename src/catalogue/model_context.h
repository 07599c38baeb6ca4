#pragma once
// The catalogue of the current language and the model opened last, process-wide.
//
//   auto context = ModelContext::Instance;          // may be null before the first build
//   if (context && context->Models)
//     for (const auto& model : *context->Models) list.Add(model->title);
//   ModelContext::Instance->CurrentModel = chosen;  // the detail menu
//
// A catalogue build (Manager) replaces `Instance` with a new context; a context is never
// refilled in place, so whoever keeps an older one keeps its records. The context owns its
// list; the records are shared with the asset loader. Outlives scene reloads. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/records.h"

namespace vitrine {

class ModelContext {
 public:
  // The current context; null until the first catalogue build.
  static std::shared_ptr<ModelContext> Instance;

  // The model whose detail menu was opened last; null in a fresh context.
  std::shared_ptr<const Model> CurrentModel;
  // The catalogue in the loader's order; absent until the build assigns it.
  std::optional<std::vector<std::shared_ptr<const Model>>> Models;
  // The folder the build loaded Models from, as it asked the loader ("ModelData/English").
  std::string Folder;
};

}  // namespace vitrine
