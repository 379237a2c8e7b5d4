-- The dealer's report "4DLOTCH", a transit document made from a received redemption report:
-- its type, its descriptor (ids 26000 to 26999) and its pages, the transit registration form
-- and the report itself.
insert into order_codes (order_type_id, period, in_use, doc_type, order_name) values
    ('4DLOTCH', 3, 'Y', 'TRANZIT', 'Отчет Дилера');
insert into order_descriptors (order_desc_id, order_type_id, isactive) values
    (26170, '4DLOTCH', 'Y');
insert into order_views (order_desc_id, editor_uid, page_number) values
    (26170, 'trz_stnd', 1), (26170, 'rd_RedemptRep', 2);
