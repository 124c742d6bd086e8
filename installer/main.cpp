#include "common/threads.h"

// The update installer; its work arrives with the update issue.
int main() {
    velmora::run_main_thread([] { return 0; });
}
