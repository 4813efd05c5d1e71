/*
 * Has no behaviour; it only exposes the root link to reflection.
 */
#include "core/RagdollPart.h"

namespace bw {

BW_REFLECT(RagdollPart, Component, field("parent", &RagdollPart::parent))

}  // namespace bw
