#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>

class CVoIPCall;

// The calls that last failed with one failure code: at most ten, oldest first. It keeps the
// Recent Errors list from being flooded by one noisy failure.
class CErrorCategory {
public:
    static constexpr size_t kMaxCalls = 10;

    CErrorCategory(int code, std::string text);
    ~CErrorCategory();
    CErrorCategory(const CErrorCategory&) = delete;
    CErrorCategory& operator=(const CErrorCategory&) = delete;

    // Appends the call; when ten were held the oldest leaves and is returned.
    std::shared_ptr<CVoIPCall> AddCall(std::shared_ptr<CVoIPCall> call);
    // 1 when the call was held and is gone.
    int RemoveCall(const CVoIPCall* call);

    int GetCode() const { return m_code; }
    const std::string& GetText() const { return m_text; }
    size_t GetCallCount() const { return m_calls.size(); }

private:
    int m_code;
    std::string m_text;
    std::deque<std::shared_ptr<CVoIPCall>> m_calls;
};

// The error categories by failure code; owns them. Used by the user-interface thread only.
class CErrorCategoryList {
public:
    CErrorCategoryList();
    ~CErrorCategoryList();
    CErrorCategoryList(const CErrorCategoryList&) = delete;
    CErrorCategoryList& operator=(const CErrorCategoryList&) = delete;

    // Files the call under its code; returns the call pushed out of the category, or null.
    std::shared_ptr<CVoIPCall> Add(int code, const std::string& text,
                                   std::shared_ptr<CVoIPCall> call);
    // 1 when a category held the call and dropped it.
    int Remove(const CVoIPCall* call);
    void DeleteAll();
    size_t GetCount() const { return m_categories.size(); }
    const CErrorCategory* Find(int code) const;

private:
    std::map<int, std::unique_ptr<CErrorCategory>> m_categories;
};

CErrorCategoryList& ErrorCategoryList();
