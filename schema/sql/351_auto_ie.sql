-- The automatic export/import through the back-office's folders.

-- The documents the automatic import loaded and sent, with the folder below SENT where their
-- files went (a plain folder name), so that their receipts are written beside them.
create table pg_imports (
    doc_id      integer not null,
    folder_name varchar(255),
    constraint pg_imports_key primary key (doc_id)
);

-- Descriptor 57 makes the plain transit documents the automatic import loads from the
-- back-office's folders (type "TRZT", a covering letter and its files). Only the program files
-- them: the descriptor is not active, so the new-document dialog does not offer it. A directory
-- update may bring its own rows.
insert into order_codes (order_type_id, period, in_use, doc_type, order_name)
select 'TRZT', 3, 'Y', 'TRANZIT', 'Транзитный документ'
where not exists (select 1 from order_codes where order_type_id = 'TRZT');
insert into order_descriptors (order_desc_id, order_type_id, isactive)
select 57, 'TRZT', 'N'
where not exists (select 1 from order_descriptors where order_desc_id = 57);
