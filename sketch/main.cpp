#include "sketch/followers.h"

int main() {
  ofAppGlutWindow window;
  ofOpenWindow(&window, 500, 500, OF_SCREEN_WINDOW);
  // The frame owns the application from here and deletes it at exit.
  ofStartApp(new testApp());
  return 0;
}
