#pragma once
// The credits screen: the lines of "resbin/credit.txt" roll up over the
// screen, then the UI returns to the log-in screen.
#include <string>
#include <vector>

class IDisplay;

struct CreditLine {
    std::string text;
    int xOffset = 0;
    int row = 0;
    bool visible = false;
};

class CreditScroller {
public:
    static constexpr const char* kPath = "resbin/credit.txt";
    // Reads kPath when asked to (the program's one scroller does).
    explicit CreditScroller(bool loadDefault = false);
    static CreditScroller& Instance();

    // False when the file cannot be opened (defaults and no lines stay).
    bool Load(const std::string& path);
    // The same from text in memory.
    void LoadText(const std::string& text);
    void Start(int x, int y);
    void Draw(IDisplay* display);
    void Tick(int ms);
    // Draws, advances by the frame time and leaves for "entry" once done.
    void Frame(IDisplay* display, int frameMs);

    unsigned Colour() const { return unsigned(alpha) << 24 | unsigned(red) << 16 | unsigned(green) << 8 | unsigned(blue); }
    int LineY(const CreditLine& line) const;

    int red = 255, green = 255, blue = 255, alpha = 255;
    int fontsize = 35;
    int movespeed = 60;
    int rowdistance = 50;
    std::vector<CreditLine> lines;
    double scroll = 0;
    int originX = 0, originY = 0;
    unsigned startTime = 0;
    bool finished = false;

private:
    void ResetSettings();
};
