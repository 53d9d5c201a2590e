#pragma once

#include <QString>

#include <functional>

class DataFolderLock;
class QApplication;
class QWidget;
class SingleInstance;
class Storage;

// The absolute path of a file delivered with the program, given relative to the resource
// folder (forward slashes allowed). The resource folder is the folder of the executable.
QString resource_path(const QString& relative);

// Names the application, keeps it running with no window open, makes the delivered icon the
// default window icon when it is there, and keeps a closed standard output from ending it.
void prepare_application(QApplication& application);

// The loopback port of the instance lock, as the settings name it. Reads the settings file and
// nothing more: an unreadable one is neither moved nor written.
int startup_instance_port(const Storage& storage);

// Takes the data folder for this start, which listens on `port`. False when another running
// copy holds the folder: that copy has been sent the raise signal on the port it recorded, and
// this start must end.
bool claim_data_folder(DataFolderLock& folder_lock, int port);

// Takes the instance lock, then the data folder, for this start. False, with the instance lock
// let go, only when another copy runs on this data folder: that copy has been asked to come
// forward and this start must end. A port held by anything else (another user's copy, a copy
// on another data folder, an unrelated program) never ends the start: the lock listens on a
// port the system chooses, the folder records that one, and a diagnostic line says so.
bool claim_instance(SingleInstance& lock, DataFolderLock& folder_lock);

// What the instance lock calls when a second launch asks for the running copy. It runs on the
// lock's listener thread, so it only queues the work onto the window's own thread.
std::function<void()> raise_callback_for(QWidget* window);
