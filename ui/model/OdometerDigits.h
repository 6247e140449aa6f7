#pragma once

#include <string>
#include <vector>

// The state of one rolling digit cell: the digit it shows, the one it rolls to next, and the
// frames a change is drawn through. Each digit's strip holds 8 images: image 0 shows the digit
// at rest, the following ones roll it up towards the next digit (9 to 0). The control plays
// the frames one per frame delay on a timer; it never sleeps while painting.
class CCounterDigit {
public:
    // The eleventh strip: the blank cell.
    static constexpr int kBlank = 10;
    static constexpr int kImagesPerStrip = 8;
    // Mode 0 counts up from blank to the digit; mode 1 rolls on from the digit shown.
    static constexpr int kCountUp = 0;
    static constexpr int kRollOn = 1;

    struct Frame {
        int strip = kBlank; // 0 to 9, or kBlank
        int image = 0;
        bool operator==(const Frame&) const = default;
    };

    // A digit to show: a negative one shows 0; 10 blanks the cell.
    void ShowDigit(int digit);
    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }

    // What a paint draws, in order: when a change waits, the roll to it (its last frame the
    // digit at rest); otherwise the one resting frame. The change is then drawn.
    std::vector<Frame> Paint();

    int GetShown() const { return m_shown; }
    int GetTarget() const { return m_target; }
    bool IsDirty() const { return m_dirty; }
    bool IsBlank() const { return m_blank; }

private:
    Frame Resting(int digit) const { return {digit <= 0 ? 0 : digit, 0}; }
    void Roll(int digit, std::vector<Frame>& frames) const;

    int m_mode = kCountUp;
    int m_shown = 0;
    int m_target = 0;
    bool m_dirty = true;
    bool m_firstPaint = true;
    bool m_blank = true;
};

// An odometer of up to 20 digit cells, the first the rightmost.
class COdometerDigits {
public:
    static constexpr int kMaxCells = 20;
    static constexpr const char* kTooManyDigits = "Number has too many digits!";
    static constexpr const char* kTooManyDigitsCaption = "ERROR!!";

    explicit COdometerDigits(int cells);

    // Shows the number, its least significant digit in the rightmost cell; a minus sign shows
    // as 0. 0 changes nothing. False, changing nothing, when it has more digits than cells.
    bool ShowNumber(int number);
    // Every cell blank.
    void Clear();
    void SetMode(int mode);

    int GetCellCount() const { return static_cast<int>(m_cells.size()); }
    CCounterDigit& Cell(int index) { return m_cells[static_cast<size_t>(index)]; }
    const CCounterDigit& Cell(int index) const { return m_cells[static_cast<size_t>(index)]; }
    int GetNumber() const { return m_number; }

private:
    std::vector<CCounterDigit> m_cells;
    int m_number = 0;
    int m_mode = CCounterDigit::kCountUp;
};
