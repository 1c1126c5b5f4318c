/*
 * The window becomes the guard's Qt parent and the guard gets a fixed object name; InstanceGuard
 * gets the path and lock folder unchanged.
 */
#include "app/qt/just_one.h"

namespace vortaboot::app {

TJustOne::TJustOne(const std::filesystem::path& executablePath, const std::filesystem::path& lockFolder, QObject* owner)
    : QObject(owner), InstanceGuard(executablePath, lockFolder) {
  setObjectName(QStringLiteral("JustOne1"));
}

}  // namespace vortaboot::app
