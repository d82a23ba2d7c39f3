#pragma once
// The one way a worker's result reaches the user-interface thread: queued to the object that owns
// the worker, and run on that object's thread. Qt drops a queued call whose object is destroyed
// before delivery, and every owner joins its worker before it is destroyed, so a late result
// finds nobody and is dropped; nothing else (no QPointer, no application object) is needed.

#include <QMetaObject>
#include <QObject>
#include <utility>

namespace qivra {

// Callable from any thread while owner is alive (its owner's destructor joins the thread that
// posts). The call must be copyable; move large results in through a shared_ptr.
template <class Call>
void PostToOwner(QObject* owner, Call&& call) {
    QMetaObject::invokeMethod(owner, std::forward<Call>(call), Qt::QueuedConnection);
}

}  // namespace qivra
