// The object the plug-in is linked to; it hands out the event sink.
#pragma once
#include "engine/EventSink.h"
#include "engine/VireoApi.h"
#include "vireo/HostObjects.h"

namespace vireo {

class VIREO_API LinkHost : public ihostobject {
public:
    explicit LinkHost(EventSink& sink);
    virtual ~LinkHost();

    // Answers IID_ieventsink with the sink.
    bool query_interface(const InterfaceId& id, void** out) override;

private:
    EventSink& sink_;
};

}  // namespace vireo
