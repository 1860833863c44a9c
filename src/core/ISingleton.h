#pragma once
#include <memory>

// What the pool needs of a live singleton. Instances are shared-owned so a
// script or a caller still holding one keeps it valid after a purge.
class ISingleton : public std::enable_shared_from_this<ISingleton> {
public:
    virtual ~ISingleton() = default;

    virtual void Purge() = 0;
    virtual void OnConstruct() = 0;
    virtual void OnDestroy() = 0;
};
