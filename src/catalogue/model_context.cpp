/*
 * Defines the one process-wide catalogue pointer, which starts out null.
 */
#include "catalogue/model_context.h"

namespace vitrine {

std::shared_ptr<ModelContext> ModelContext::Instance;

}  // namespace vitrine
