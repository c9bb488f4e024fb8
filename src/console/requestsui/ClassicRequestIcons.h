#pragma once

#include <QPixmap>

#include <string>

namespace console {

// The classic request windows' pictures by name ("global_new",
// "department_new", "tech_new", "lock_new", "person_new", "folder_new",
// "urgent_request", "urgent_request_grey", "transfer_request",
// "transfer_request_blue"): the desktop theme's icon where one fits, else a
// drawn one; `size` pixels square.
QPixmap classicRequestPixmap(const std::string& name, int size);

}  // namespace console
