#pragma once

// CCameraCenter: the opened legacy cameras under the IDs the open calls give back. IDs
// count up from 1 and are never reused while the library is loaded. A camera is shared
// with the calls in progress on it: a close takes it out of the registry and stops it, and
// the last call that holds it destroys it.

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vantri {

class CTQVORERE;

class CCameraCenter {
public:
    CCameraCenter();
    ~CCameraCenter();
    CCameraCenter(const CCameraCenter&) = delete;
    CCameraCenter& operator=(const CCameraCenter&) = delete;

    // The open camera of exactly this name, with its ID; null when none.
    std::shared_ptr<CTQVORERE> FindByName(const std::string& name, int* id);
    // Registers a new camera object under the next ID; null (with the open camera's ID in
    // *id) when the name is open already or the object cannot be made.
    std::shared_ptr<CTQVORERE> Add(const std::string& name, int* id);
    // Null for an ID never given or deleted, after the registry's warning line.
    std::shared_ptr<CTQVORERE> GetCamera(int id);
    // 0 when the ID holds no camera; else takes one from its open count, stops and releases
    // the camera when none is left, and answers 1.
    int Delete(int id);
    void DeleteAll();

private:
    std::mutex mutex;  // guards entries, lastId
    std::map<int, std::shared_ptr<CTQVORERE>> entries;
    int lastId = 0;
};

}  // namespace vantri
