/*
 * Builds the title from the file name alone; a name with no dot keeps all of it, since left(-1)
 * returns the whole string.
 */
#include "app/qt/application_title.h"

namespace vortaboot::app {

QString ApplicationTitle(const std::filesystem::path& executablePath) {
  const QString fileName = QString::fromStdString(executablePath.filename().string());
  const QString stem = fileName.left(fileName.indexOf(QLatin1Char('.')));
  // For example "VORTABOOT.EXE" gives the stem "VORTABOOT" and so "Vortaboot".
  return stem.left(1) + stem.mid(1).toLower();
}

}  // namespace vortaboot::app
