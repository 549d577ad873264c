/*
 * Passes interface queries on to the event sink, which must outlive this object.
 */
#include "engine/LinkHost.h"

namespace vireo {

LinkHost::LinkHost(EventSink& sink) : sink_(sink) {}
LinkHost::~LinkHost() = default;

bool LinkHost::query_interface(const InterfaceId& id, void** out) { return sink_.query_interface(id, out); }

}  // namespace vireo
