#pragma once
// TJustOne: the main window's single-instance guard, a component the window
// owns, so it lets the name go when the window goes.

#include <QObject>

#include "app/instance_guard.h"

namespace vortaboot::app {

class TJustOne : public QObject, public InstanceGuard {
  Q_OBJECT

 public:
  TJustOne(const std::filesystem::path& executablePath, const std::filesystem::path& lockFolder, QObject* owner);
};

}  // namespace vortaboot::app
